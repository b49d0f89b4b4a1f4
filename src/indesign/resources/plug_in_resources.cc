/*
 * Builds the one description of itself that the plug-in hands to the host. Constant tables bind
 * interfaces to implementations, put the interfaces on classes, and place actions in menus, while
 * BuildTables makes the string tables at run time because the Japanese texts are composed there.
 * PlugInResources gathers all of it on its first call and returns the same object from then on.
 * The tables refer to one another by bare number: a menu entry finds its name through the action
 * with the same ID, and a class row finds its code through a registered implementation ID.
 */
#include "indesign/resources/plug_in_resources.h"

#include <memory>
#include <string>
#include <vector>

#include "indesign/resources/plug_in_ids.h"
#include "indesign/resources/string_texts.h"
#include "indesign/resources/view_descriptions.h"

namespace vexo {
namespace {

using host::ActionEntry;
using host::ClassDescription;
using host::ClassID;
using host::InterfaceID;
using host::InterfacePair;
using host::MenuEntry;
using I = InterfaceID;
using M = host::ImplementationID;

// Binds the selection suite interface for class 0x1A4; kSelectionText binds the same interface to
// another implementation for class 0x2C0.
constexpr InterfacePair kSelectionAbstract[] = {{I{0xE4307}, M{0xE4322}}};
constexpr InterfacePair kSelectionText[] = {{I{0xE4307}, M{0xE4321}}};
// Puts CAddInObserver on class 0x101. FindAddInObserver looks for it on the host root at start-up
// and shutdown, and gets null if this pair is gone.
constexpr InterfacePair kRootAddIn[] = {{I{0xE4306}, M{0xE431F}}};
// The document observer goes on class 0x201, which is why DocumentObserverOf is asked with a story
// object.
constexpr InterfacePair kStoryAddIn[] = {{I{0xE4305}, M{0xE431C}}};
constexpr InterfacePair kPostProcess[] = {{I{0x124}, M{0x291}}, {I{0x223}, M{0xE4325}}};
// 0xE431E names the signals and 0xE431D handles them. They must sit on one class, or the host
// would know of the signals without having a responder for them.
constexpr InterfacePair kResponder[] = {{I{0x124}, M{0xE431E}}, {I{0x169}, M{0xE431D}}};
constexpr InterfacePair kColumnButton[] = {{I{0x108}, M{0xE4314}}, {I{0x602}, M{0x602}}};
// 0xE4309 is CMenuActionComponent, which runs the actions and sets their states.
constexpr InterfacePair kActionComponent[] = {{I{0xD201}, M{0xE4309}}, {I{0x130}, M{0x14F}}};
// Of the plug-in's own implementations, 0xE4315 limits the panel's size, 0xE4302 is its dialog
// controller and 0xE4301 its panel controller.
constexpr InterfacePair kPanel[] = {{I{0x601}, M{0xE4315}},   {I{0x667}, M{0x745}},   {I{0x617}, M{0x609}},
                                    {I{0xE4308}, M{0xE4320}}, {I{0x62A}, M{0xE4302}}, {I{0x648}, M{0x6FC}},
                                    {I{0xE4302}, M{0xE4301}}};
// The three dialogs share one pattern: interface 0x62A gets the dialog's controller and 0x11A its
// observer. For this dialog these are 0xE4305 and 0xE4306. The panel also has a controller under
// 0x62A.
constexpr InterfacePair kImportDialog[] = {{I{0x62A}, M{0xE4305}}, {I{0x11A}, M{0xE4306}}};
constexpr InterfacePair kSettingsDialog[] = {{I{0x62A}, M{0xE4303}}, {I{0x11A}, M{0xE4304}}};
constexpr InterfacePair kReportDialog[] = {{I{0x62A}, M{0xE4323}}, {I{0x11A}, M{0xE4324}}};
// CPluginData, registered with its own Persist function, unlike the holder in the next table.
constexpr InterfacePair kWorkspaceData[] = {{I{0xE4301}, M{0xE430A}}};
constexpr InterfacePair kWorkspaceHolder[] = {{I{0xE4304}, M{0xE430C}}};
// 0xE430B is CStartupService, whose PluginStartup and PluginShutdown frame the plug-in's life in
// the host.
constexpr InterfacePair kStartup[] = {{I{0x149}, M{0xE430B}}, {I{0x124}, M{0x1A9}}};
// Binds the same four interfaces as kPreviewTree, but its implementation numbers run downwards,
// from 0xE4313 to 0xE4310. Copying a row from one table to the other therefore needs care.
constexpr InterfacePair kPanelTree[] = {
    {I{0x66B}, M{0xE4313}}, {I{0x672}, M{0xE4312}}, {I{0x11A}, M{0xE4311}}, {I{0x673}, M{0xE4310}}};
// In order: view manager, widget manager, view observer and model of the import preview.
constexpr InterfacePair kPreviewTree[] = {
    {I{0x66B}, M{0xE4316}}, {I{0x672}, M{0xE4317}}, {I{0x11A}, M{0xE4318}}, {I{0x673}, M{0xE4319}}};
// Has one interface more than the preview's row: 0x7502, bound to 0xE430D.
constexpr InterfacePair kPanelTreeRow[] = {
    {I{0x108}, M{0xE430F}}, {I{0xE4303}, M{0x755}}, {I{0x11A}, M{0xE430E}}, {I{0x7502}, M{0xE430D}}};
constexpr InterfacePair kPreviewRow[] = {{I{0x108}, M{0xE431A}}, {I{0xE4303}, M{0x755}}, {I{0x11A}, M{0xE431B}}};

// The fields are the add-in flag, the class, its base class and its interface pairs. The flag is
// true on just the rows whose class number lies outside the plug-in's 0xE43xx range: those rows
// add interfaces to a class the host already has. The other rows define new classes, and an empty
// ClassID{} means that no base is named. Class 0x2201 has two rows, one for the plug-in data and
// one for the work paper holder.
constexpr ClassDescription kClasses[] = {
    {true, ClassID{0x1A4}, ClassID{}, kSelectionAbstract},
    {true, ClassID{0x2C0}, ClassID{}, kSelectionText},
    {true, ClassID{0x101}, ClassID{}, kRootAddIn},
    {true, ClassID{0x201}, ClassID{}, kStoryAddIn},
    {false, ClassID{0xE4311}, ClassID{}, kPostProcess},
    {false, ClassID{0xE430F}, ClassID{}, kResponder},
    {false, ClassID{0xE430C}, ClassID{0x607}, kColumnButton},
    {false, ClassID{0xE4301}, ClassID{}, kActionComponent},
    {false, ClassID{0xE4302}, ClassID{0x617}, kPanel},
    {false, ClassID{0xE4304}, ClassID{0x63E}, kImportDialog},
    {false, ClassID{0xE4303}, ClassID{0x63E}, kSettingsDialog},
    {false, ClassID{0xE4310}, ClassID{0x63E}, kReportDialog},
    {true, ClassID{0x2201}, ClassID{}, kWorkspaceData},
    {true, ClassID{0x2201}, ClassID{}, kWorkspaceHolder},
    {false, ClassID{0xE4306}, ClassID{}, kStartup},
    {false, ClassID{0xE4308}, ClassID{0x6AD}, kPanelTree},
    {false, ClassID{0xE430D}, ClassID{0x6AD}, kPreviewTree},
    {false, ClassID{0xE4307}, ClassID{0x6AC}, kPanelTreeRow},
    {false, ClassID{0xE430E}, ClassID{0x6AC}, kPreviewRow},
};

// A menu path that is also a string key. BuildTables maps this key to itself in the untranslated
// table, so the path reads the same in every language; a change here has to be made there as well.
constexpr const char* kPopup = "0xe4301kVexoInternalPopupMenuNameKey";
// The popup's path followed by ":-", the form used for separators. It repeats the text of kPopup
// and must change with it.
constexpr const char* kPopupSeparator = "0xe4301kVexoInternalPopupMenuNameKey:-";
using A = host::ActionID;

// The number orders the entries inside one menu, and the gaps between groups leave room for more.
// In the popup, settings stand at 1.0, the separator at 1.1 and the first toggle at 2.0; later
// groups start after separators at 10.0, 20.0, 30.0 and 40.0. An action may appear more than once,
// as 0xE430D does in two menus.
constexpr MenuEntry kMenus[] = {
    {A{0xE4301}, "Main:&Help:AboutPlugins:SDK", 1.0},
    {A{0xE430D}, "Main:Plugin_Menu:0xe4301kVexoPlugInsMainMenuKey", 1.0},
    {A{0xE430D}, kPopup, 1.0},
    {A{1}, kPopupSeparator, 1.1},
    {A{0xE4307}, kPopup, 2.0},
    {A{0xE4308}, kPopup, 3.0},
    {A{0xE430F}, kPopup, 4.0},
    {A{0xE430C}, kPopup, 5.0},
    {A{0xE4303}, kPopupSeparator, 10.0},
    {A{0xE430E}, kPopup, 11.0},
    {A{0xE4303}, kPopupSeparator, 20.0},
    {A{0xE4309}, kPopup, 21.0},
    {A{0xE430B}, kPopup, 22.0},
    {A{0xE430A}, kPopup, 23.0},
    {A{0xE4303}, kPopupSeparator, 30.0},
    {A{0xE4306}, kPopup, 31.0},
    {A{0xE4305}, kPopup, 32.0},
    {A{0xE4303}, kPopupSeparator, 40.0},
    {A{0xE4304}, kPopup, 41.0},
};

// Holds one row for each of the 13 distinct actions in kMenus that are not separators. DoAction
// and UpdateActionStates each handle the same 13, so a new command needs a row here, a menu entry,
// a branch and a case. The last field is false for the two about actions alone.
constexpr ActionEntry kActions[] = {
    {A{0xE4301}, "0xe4301kVexoAboutMenuKey", 0x1, false},
    {A{0xE430D}, "0xe4301kVexoMenu_MainSettings_Key", 0x81, true},
    {A{0xE4307}, "0xe4301kVexoMenu_ShowHideTaggedFrames_Key", 0x5, true},
    {A{0xE4308}, "0xe4301kVexoMenu_ShowHideTagMarkers_Key", 0x5, true},
    {A{0xE430F}, "0xe4301kVexoMenu_ShowPanelWithObjectsFromDocument_Key", 0x5, true},
    {A{0xE430C}, "0xe4301kVexoMenu_RefreshPanel_Key", 0x81, true},
    {A{0xE430E}, "0xe4301kVexoMenu_Exec_Key", 0x81, true},
    {A{0xE4309}, "0xe4301kVexoMenu_UpdateDocumentToPanel_Key", 0x5, true},
    {A{0xE430B}, "0xe4301kVexoMenu_UpdatePanelToDocument_Key", 0x5, true},
    {A{0xE430A}, "0xe4301kVexoMenu_UpdatePanelToDatabase_Key", 0x81, true},
    {A{0xE4306}, "0xe4301kVexoMenu_DeleteUnusedTaggedFields_Key", 0x5, true},
    {A{0xE4305}, "0xe4301kVexoMenu_WriteReport_Key", 0x81, true},
    {A{0xE4304}, "0xe4301kVexoMenu_About_Key", 0x1, false},
};

// Ties view 700 to the panel's widget, its class and the key of its title. The class is the one
// kPanel equips with the panel controller.
constexpr host::PanelEntry kPanels[] = {
    {host::ViewID{700}, host::WidgetID{0xE4301}, ClassID{0xE4302}, "0xe4301kVexoPanelTitleKey"}};

using W = host::WidgetID;
// Tips belong to widgets of the panel. The keys are resolved through the string tables, so a key
// without a text there has nothing to show.
constexpr host::TipEntry kTips[] = {
    {W{0xE436B}, "0xe4301kPanel_UpdateDocumentToPanel_WidgetIDTipKey"},
    {W{0xE4369}, "0xe4301kPanel_SetDataToDocument_WidgetIDTipKey"},
    {W{0xE436C}, "0xe4301kPanel_UpdatePanelToDatabase_WidgetIDTipKey"},
    {W{0xE436A}, "0xe4301kPanel_WriteReport_WidgetIDTipKey"},
    {W{0xE4315}, "0xe4301kPanelProjectExecWidgetIDTipKey"},
    {W{0xE4314}, "0xe4301kPanelCatalogsWidgetIDTipKey"},
    {W{0xE4317}, "0xe4301kPanelProjectsWidgetIDTipKey"},
    {W{0xE4316}, "0xe4301kPanelImportDataWidgetIDTipKey"},
};

// How a text host draws the button pictures.
constexpr host::PictureEntry kPictures[] = {
    {1512, "[>]"}, {1513, "[<-]"}, {1514, "[->]"}, {1515, "[=]"}, {1516, "[<]"}, {1517, "[^]"},
};

using host::IdKind;
// Names are looked up by kind and number together, since the number alone is ambiguous: 0xE4301
// appears here under six kinds. Some numbers used in the tables above have no row, such as
// implementation 0xE431C.
constexpr host::IdNameEntry kIdNames[] = {
    {IdKind::kPlugIn, 0xE4301, "kVexoPluginID"},
    {IdKind::kClass, 0xE4301, "kVexoActionComponentBoss"},
    {IdKind::kClass, 0xE4302, "kVexoPanelWidgetBoss"},
    {IdKind::kClass, 0xE4303, "kVexoSettingsDialogBoss"},
    {IdKind::kClass, 0xE4304, "kVexoImportDialogBoss"},
    {IdKind::kClass, 0xE4306, "kVexoStartupShutdownBoss"},
    {IdKind::kClass, 0xE4307, "kVexoPanelTreeNodeWidgetBoss"},
    {IdKind::kClass, 0xE4308, "kVexoPanelTreeViewWidgetBoss"},
    {IdKind::kClass, 0xE430C, "kVexoColumnButtonBoss"},
    {IdKind::kClass, 0xE430D, "kVexoImportPreviewWidgetBoss"},
    {IdKind::kClass, 0xE430E, "kVexoImportPreviewNodeWidgetBoss"},
    {IdKind::kClass, 0xE430F, "kVexoResponderServiceBoss"},
    {IdKind::kClass, 0xE4310, "kVexoReportFilterDialogBoss"},
    {IdKind::kClass, 0xE4311, "kVexoTextPostProcessBoss"},
    {IdKind::kInterface, 0xE4301, "IID_IVEXOPLUGINDATA"},
    {IdKind::kInterface, 0xE4302, "IID_IVEXOPANELCONTROLLER"},
    {IdKind::kInterface, 0xE4303, "IID_IVEXOSTOCKTREENODEHANDLER"},
    {IdKind::kInterface, 0xE4304, "IID_IVEXOWORKPAPERHOLDER"},
    {IdKind::kInterface, 0xE4305, "IID_IVEXODOCUMENTOBSERVER"},
    {IdKind::kInterface, 0xE4306, "IID_IVEXOADDINOBSERVER"},
    {IdKind::kInterface, 0xE4307, "IID_IVEXOSELECTIONSUITE"},
    {IdKind::kInterface, 0xE4308, "IID_IVEXOPANELSELECTIONOBSERVER"},
    {IdKind::kImplementation, 0xE4301, "kVexoPanelControllerImpl"},
    {IdKind::kImplementation, 0xE4302, "kVexoPanelDialogControllerImpl"},
    {IdKind::kImplementation, 0xE4303, "kVexoSettingsDialogControllerImpl"},
    {IdKind::kImplementation, 0xE4304, "kVexoSettingsDialogObserverImpl"},
    {IdKind::kImplementation, 0xE4305, "kVexoImportDialogControllerImpl"},
    {IdKind::kImplementation, 0xE4306, "kVexoImportDialogObserverImpl"},
    {IdKind::kImplementation, 0xE4309, "kVexoMenuActionComponentImpl"},
    {IdKind::kImplementation, 0xE430A, "kVexoPluginDataImpl"},
    {IdKind::kImplementation, 0xE430B, "kVexoStartupServiceImpl"},
    {IdKind::kImplementation, 0xE430C, "kVexoWorkPaperHolderImpl"},
    {IdKind::kImplementation, 0xE4315, "kVexoPanelViewImpl"},
    {IdKind::kImplementation, 0xE4316, "kVexoImportPreviewViewMgrImpl"},
    {IdKind::kImplementation, 0xE4317, "kVexoImportPreviewWidgetMgrImpl"},
    {IdKind::kImplementation, 0xE4318, "kVexoImportPreviewViewObserverImpl"},
    {IdKind::kImplementation, 0xE4319, "kVexoImportPreviewModelImpl"},
    {IdKind::kImplementation, 0xE431A, "kVexoImportPreviewNodeEventHandlerImpl"},
    {IdKind::kImplementation, 0xE431B, "kVexoImportPreviewNodeObserverImpl"},
    {IdKind::kImplementation, 0xE431F, "kVexoAddInObserverImpl"},
    {IdKind::kAction, 0xE4301, "kVexoAboutActionID"},
    {IdKind::kAction, 0xE4303, "kVexoSeparatorActionID"},
    {IdKind::kAction, 0xE4304, "kVexoAboutMenuActionID"},
    {IdKind::kAction, 0xE4305, "kVexoWriteReportActionID"},
    {IdKind::kAction, 0xE4306, "kVexoDeleteUnusedActionID"},
    {IdKind::kAction, 0xE4307, "kVexoShowHideFramesActionID"},
    {IdKind::kAction, 0xE4308, "kVexoShowHideMarkersActionID"},
    {IdKind::kAction, 0xE4309, "kVexoUpdateDocumentToPanelActionID"},
    {IdKind::kAction, 0xE430A, "kVexoUpdatePanelToDatabaseActionID"},
    {IdKind::kAction, 0xE430B, "kVexoUpdatePanelToDocumentActionID"},
    {IdKind::kAction, 0xE430C, "kVexoRefreshPanelActionID"},
    {IdKind::kAction, 0xE430D, "kVexoSettingsActionID"},
    {IdKind::kAction, 0xE430E, "kVexoExecActionID"},
    {IdKind::kAction, 0xE430F, "kVexoShowPanelWithDocumentActionID"},
    {IdKind::kWidget, 0xE4301, "kVexoPanelWidgetID"},
    {IdKind::kWidget, 0xE4303, "kVexoImportDialogWidgetID"},
    {IdKind::kWidget, 0xE4304, "kVexoImportButtonWidgetID"},
    {IdKind::kWidget, 0xE4306, "kVexoImportFileWidgetID"},
    {IdKind::kWidget, 0xE4307, "kVexoImportFileButtonWidgetID"},
    {IdKind::kWidget, 0xE4308, "kVexoImportNamesWidgetID"},
    {IdKind::kWidget, 0xE4309, "kVexoImportDelimiterWidgetID"},
    {IdKind::kWidget, 0xE430A, "kVexoImportQuoteWidgetID"},
    {IdKind::kWidget, 0xE431E, "kVexoImportPreviewWidgetID"},
    {IdKind::kWidget, 0xE4314, "kVexoPanelCatalogsWidgetID"},
    {IdKind::kWidget, 0xE4315, "kVexoPanelExecWidgetID"},
    {IdKind::kWidget, 0xE4316, "kVexoPanelImportWidgetID"},
    {IdKind::kWidget, 0xE4317, "kVexoPanelProjectsWidgetID"},
    {IdKind::kWidget, 0xE4318, "kVexoPanelDocumentsWidgetID"},
    {IdKind::kWidget, 0xE431A, "kVexoPanelTreeWidgetID"},
    {IdKind::kWidget, 0xE431B, "kVexoPanelParameterNameWidgetID"},
    {IdKind::kWidget, 0xE431C, "kVexoPanelParameterValueWidgetID"},
    {IdKind::kWidget, 0xE4369, "kVexoPanelInsertWidgetID"},
    {IdKind::kWidget, 0xE436A, "kVexoPanelWriteReportWidgetID"},
    {IdKind::kWidget, 0xE436B, "kVexoPanelDocumentToPanelWidgetID"},
    {IdKind::kWidget, 0xE436C, "kVexoPanelPanelToDatabaseWidgetID"},
};

// Owns the run-time part of the resources. The vectors have to stay unchanged once BuildTables
// returns, because PlugInResources hands out the tables and locales made from them.
struct Tables {
  std::vector<host::StringEntry> english;
  std::vector<host::StringEntry> german;
  std::vector<host::StringEntry> japanese;
  // Owns the composed texts that the entries of the Japanese table are made from; the English and
  // German entries use the texts of PlugInStringTexts directly.
  std::vector<std::string> japanese_texts;
  std::vector<host::StringEntry> untranslated;
  // One item for each table number, made from the four entry vectors above.
  std::vector<host::StringTable> tables;
  std::vector<host::LocaleEntry> locales;
};

// The Japanese table holds placeholders for its first 70 keys.
constexpr size_t kJapaneseEntries = 70;

// The tables are built once; they go with the library when it is unloaded.
const Tables& BuildTables() {
  // The initialiser of a local static runs once, even if several threads call at the same time.
  // Returning the unique_ptr moves just the pointer, so the vectors keep their addresses and
  // whatever was made from them inside the lambda still holds.
  static const std::unique_ptr<Tables> tables = [] {
    auto made = std::make_unique<Tables>();
    const auto& texts = PlugInStringTexts();
    // English and German get an entry for every key, in the same order.
    for (const StringTexts& text : texts) {
      made->english.push_back({text.key, text.english});
      made->german.push_back({text.key, text.german});
    }
    // Stops at 70 or at the end of the texts, whichever comes first. An English text "Open" would
    // become "[JP] Open".
    for (size_t i = 0; i < kJapaneseEntries && i < texts.size(); ++i) {
      made->japanese_texts.push_back(std::string("[JP] ") + texts[i].english);
    }
    // A second loop on purpose: growing japanese_texts moves its strings, and the characters of a
    // short string move with it. A c_str() taken while the first loop was still adding could point
    // to freed memory.
    for (size_t i = 0; i < made->japanese_texts.size(); ++i) {
      made->japanese.push_back({texts[i].key, made->japanese_texts[i].c_str()});
    }
    // The popup's name is a path component rather than a text to read, so its key is its own
    // value. This table has no locale row and is named separately in PlugInResources.
    made->untranslated.push_back({"0xe4301kVexoInternalPopupMenuNameKey", "0xe4301kVexoInternalPopupMenuNameKey"});
    // Comes after all four vectors are full; a table taken earlier would miss the entries added
    // later.
    made->tables = {{kEnglishTable, made->english},
                    {kGermanTable, made->german},
                    {kJapaneseTable, made->japanese},
                    {kUntranslatedTable, made->untranslated}};
    made->locales.push_back({static_cast<int32_t>(host::Language::kGerman), host::kAnyFeatureSet, kGermanTable});
    // The one locale row bound to a particular feature set, 0x101; all the others accept any.
    made->locales.push_back({static_cast<int32_t>(host::Language::kJapanese), 0x101, kJapaneseTable});
    // Twelve languages without a translation of their own get the English table. The numbers run
    // from 1 to 13 and leave out 3.
    for (int32_t language : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
      made->locales.push_back({language, host::kAnyFeatureSet, kEnglishTable});
    }
    return made;
  }();
  return *tables;
}

}  // namespace

// The host receives a reference to this one object, which lives until the library's statics are
// destroyed.
const host::PlugInResources& PlugInResources() {
  static const host::PlugInResources resources = [] {
    // Called inside the initialiser, so the tables are finished before this object is. Statics are
    // destroyed in reverse order, which means the tables also outlast the resources made from
    // them.
    const Tables& tables = BuildTables();
    host::PlugInResources made{};
    made.plug_in = ids::kPlugIn;
    made.version_text = "4.0.0.421";
    made.classes = kClasses;
    made.string_tables = tables.tables;
    made.locales = tables.locales;
    // Has to match the number given to the self-mapped popup key in BuildTables.
    made.untranslated_table = kUntranslatedTable;
    made.menus = kMenus;
    made.actions = kActions;
    // The class that carries CMenuActionComponent; with another class here the menu entries would
    // not reach DoAction.
    made.action_component_class = ids::kActionComponentClass;
    made.views = PlugInViews();
    made.panels = kPanels;
    made.tips = kTips;
    made.pictures = kPictures;
    made.id_names = kIdNames;
    return made;
  }();
  return resources;
}

}  // namespace vexo
