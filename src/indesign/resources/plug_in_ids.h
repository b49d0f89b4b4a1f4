/*
 * Fixes the numbers by which the host and the plug-in name classes, interfaces, implementations,
 * menu actions, views and widgets. The kinds have separate host types, so one number can serve
 * several of them: 0xE4301 is at once the plug-in, a class, an interface, an implementation, an
 * action and a widget. The tables in plug_in_resources.cc, the VEXO_REGISTER_IMPLEMENTATION lines
 * and the switch in UpdateActionStates write many of these numbers as literals. A value changed
 * here has to change there too, and the compiler does not compare them.
 */
#pragma once

#include "platform/host/host_ids.h"

namespace vexo::ids {

using host::ActionID;
using host::ClassID;
using host::ImplementationID;
using host::InterfaceID;
using host::ViewID;
using host::WidgetID;

// The keys of the string tables begin with this same number in lower case, as in
// "0xe4301kVexoPanelTitleKey".
inline constexpr host::PlugInID kPlugIn{0xE4301};

// Classes.
inline constexpr ClassID kActionComponentClass{0xE4301};
inline constexpr ClassID kPanelClass{0xE4302};
inline constexpr ClassID kSettingsDialogClass{0xE4303};
inline constexpr ClassID kImportDialogClass{0xE4304};
inline constexpr ClassID kStartupClass{0xE4306};
inline constexpr ClassID kPanelTreeRowClass{0xE4307};
inline constexpr ClassID kPanelTreeClass{0xE4308};
inline constexpr ClassID kColumnButtonClass{0xE430C};
inline constexpr ClassID kImportPreviewClass{0xE430D};
inline constexpr ClassID kImportPreviewRowClass{0xE430E};
// Joins the signal list of CResponderServiceProvider and the handler CDocumentResponder in one
// class.
inline constexpr ClassID kResponderClass{0xE430F};
inline constexpr ClassID kReportFilterDialogClass{0xE4310};
inline constexpr ClassID kPostProcessClass{0xE4311};

// Interfaces of the plug-in.
inline constexpr InterfaceID kPluginDataInterface{0xE4301};
inline constexpr InterfaceID kPanelControllerInterface{0xE4302};
// Both tree row classes bind this interface to implementation 0x755, which is outside the
// plug-in's own number range.
inline constexpr InterfaceID kStockTreeNodeHandlerInterface{0xE4303};
inline constexpr InterfaceID kWorkPaperHolderInterface{0xE4304};
inline constexpr InterfaceID kDocumentObserverInterface{0xE4305};
// FindAddInObserver asks the host root for this number, so it must match the pair that the class
// table adds to class 0x101.
inline constexpr InterfaceID kAddInObserverInterface{0xE4306};
// Bound twice in the class table, to a different implementation on each of classes 0x1A4 and
// 0x2C0.
inline constexpr InterfaceID kSelectionSuiteInterface{0xE4307};
inline constexpr InterfaceID kPanelSelectionObserverInterface{0xE4308};

// Implementations.
inline constexpr ImplementationID kPanelControllerImpl{0xE4301};
inline constexpr ImplementationID kPanelDialogControllerImpl{0xE4302};
inline constexpr ImplementationID kSettingsDialogControllerImpl{0xE4303};
inline constexpr ImplementationID kSettingsDialogObserverImpl{0xE4304};
inline constexpr ImplementationID kImportDialogControllerImpl{0xE4305};
inline constexpr ImplementationID kImportDialogObserverImpl{0xE4306};
inline constexpr ImplementationID kMenuActionComponentImpl{0xE4309};
inline constexpr ImplementationID kPluginDataImpl{0xE430A};
inline constexpr ImplementationID kStartupServiceImpl{0xE430B};
inline constexpr ImplementationID kWorkPaperHolderImpl{0xE430C};
inline constexpr ImplementationID kImportPreviewViewMgrImpl{0xE4316};
inline constexpr ImplementationID kImportPreviewWidgetMgrImpl{0xE4317};
inline constexpr ImplementationID kImportPreviewViewObserverImpl{0xE4318};
inline constexpr ImplementationID kImportPreviewModelImpl{0xE4319};
inline constexpr ImplementationID kImportPreviewNodeEventHandlerImpl{0xE431A};
inline constexpr ImplementationID kImportPreviewNodeObserverImpl{0xE431B};
inline constexpr ImplementationID kAddInObserverImpl{0xE431F};

// Actions.
inline constexpr ActionID kAboutAction{0xE4301};
// Stands for the four popup separators from position 10.0 on. It has no row in kActions and no
// branch in DoAction.
inline constexpr ActionID kSeparatorAction{0xE4303};
// Opens the same box as kAboutAction; that one sits in the Help menu, this one at the end of the
// panel's popup.
inline constexpr ActionID kAboutMenuAction{0xE4304};
inline constexpr ActionID kWriteReportAction{0xE4305};
inline constexpr ActionID kDeleteUnusedAction{0xE4306};
inline constexpr ActionID kShowHideFramesAction{0xE4307};
inline constexpr ActionID kShowHideMarkersAction{0xE4308};
inline constexpr ActionID kUpdateDocumentToPanelAction{0xE4309};
inline constexpr ActionID kUpdatePanelToDatabaseAction{0xE430A};
inline constexpr ActionID kUpdatePanelToDocumentAction{0xE430B};
inline constexpr ActionID kRefreshPanelAction{0xE430C};
// One action with two menu entries, in the main menu and in the popup, so a state set for it
// applies to both.
inline constexpr ActionID kSettingsAction{0xE430D};
inline constexpr ActionID kExecAction{0xE430E};
inline constexpr ActionID kShowPanelWithDocumentAction{0xE430F};

// Views.
inline constexpr ViewID kPanelView{700};
// The row, preview and dialog views run on from 1200 to 1204, apart from the panel's 700.
inline constexpr ViewID kPanelTreeRowView{1200};
inline constexpr ViewID kImportPreviewRowView{1201};
inline constexpr ViewID kSettingsDialogView{1202};
inline constexpr ViewID kImportDialogView{1203};
inline constexpr ViewID kReportFilterDialogView{1204};

// Widgets.
inline constexpr WidgetID kPanelWidget{0xE4301};
inline constexpr WidgetID kImportDialogWidget{0xE4303};
inline constexpr WidgetID kImportButton{0xE4304};
inline constexpr WidgetID kImportFileLabel{0xE4305};
inline constexpr WidgetID kImportFileText{0xE4306};
inline constexpr WidgetID kImportFileButton{0xE4307};
inline constexpr WidgetID kImportNamesCheckBox{0xE4308};
inline constexpr WidgetID kImportDelimiterList{0xE4309};
inline constexpr WidgetID kImportQuoteList{0xE430A};
inline constexpr WidgetID kImportPreviewGroup{0xE431D};
inline constexpr WidgetID kImportPreviewTree{0xE431E};
inline constexpr WidgetID kImportPreviewRow{0xE431F};
inline constexpr WidgetID kImportPreviewContainer{0xE4320};
inline constexpr WidgetID kImportPreviewSeparator0{0xE4322};
// Ten above kImportPreviewSeparator0 (0xE4322 + 10 = 0xE432C); no other widget in this header
// takes a number between the two.
inline constexpr WidgetID kImportPreviewText0{0xE432C};
inline constexpr WidgetID kPanelCatalogList{0xE4314};
inline constexpr WidgetID kPanelExecButton{0xE4315};
inline constexpr WidgetID kPanelImportButton{0xE4316};
inline constexpr WidgetID kPanelProjectList{0xE4317};
inline constexpr WidgetID kPanelDocumentCheckBox{0xE4318};
inline constexpr WidgetID kPanelTreeGroup{0xE4319};
inline constexpr WidgetID kPanelTree{0xE431A};
inline constexpr WidgetID kPanelParameterName{0xE431B};
inline constexpr WidgetID kPanelParameterValue{0xE431C};
inline constexpr WidgetID kPanelButtonBar{0xE4313};
inline constexpr WidgetID kPanelInsertButton{0xE4369};
inline constexpr WidgetID kPanelReportButton{0xE436A};
inline constexpr WidgetID kPanelUpdateFromDocumentButton{0xE436B};
inline constexpr WidgetID kPanelUpdateDatabaseButton{0xE436C};
inline constexpr WidgetID kPanelTreeRow{0xE4365};

}  // namespace vexo::ids
