#include "repository/prop_stone_types.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vexo {

namespace {

using T = PropertyType;
using F = PropertyFunction;

constexpr PropertyTemplate kFree[] = {{1, "Name", T::kFreeStoneName}, {2, "Value"}};
constexpr PropertyTemplate kExcel[] = {{111, "Eigenschaften", T::kHeading},
                                       {112, "Titel"},
                                       {113, "Thema"},
                                       {114, "Autor"},
                                       {115, "Manager"},
                                       {116, "Firma"},
                                       {117, "Kategorie"},
                                       {118, "Stichwörter"},
                                       {119, "Kommentare"},
                                       {120, "Sicherheit", T::kHeading},
                                       {121, "Kennwort zum Öffnen"},
                                       {122, "Berechtigungskennwort"}};
constexpr PropertyTemplate kPdf[] = {
    {331, "Dokumenteigenschaften", T::kHeading},
    {332, "Titel"},
    {333, "Thema"},
    {334, "Verfasser"},
    {335, "Stichwörter"},
    {337, "Erstellt mit", T::kProducer, F::kNone, "'Vexo-Layout, Designer'"},
    {336, "Erzeugt mit", T::kProducer, F::kNone, "'VexoPDFLibrary Version 2.0'"},
    {338, "Sicherheit", T::kHeading},
    {339, "Kennwort zum Öffnen<br><font size=1>(nur mit Berechtigungskennwort)</font>"},
    {340, "Berechtigungskennwort"},
    {342, "Ändern", T::kValue, F::kNone, "True"},
    {343, "Kopieren", T::kValue, F::kNone, "True"},
    {344, "Kommentieren", T::kValue, F::kNone, "True"},
    {341, "Drucken<br><font size=1>(hohe Auflösung)</font>", T::kValue, F::kNone, "True"},
    {345, "Drucken<br><font size=1>(niedrige Auflösung)</font>", T::kValue, F::kNone, "False"}};
constexpr PropertyTemplate kWord[] = {{221, "Eigenschaften", T::kHeading},
                                      {222, "Titel"},
                                      {223, "Thema"},
                                      {224, "Autor"},
                                      {225, "Manager"},
                                      {226, "Firma"},
                                      {227, "Kategorie"},
                                      {228, "Stichwörter"},
                                      {229, "Kommentare"},
                                      {230, "Sicherheit", T::kHeading},
                                      {231, "Kennwort zum Öffnen"},
                                      {232, "Berechtigungskennwort"}};
constexpr PropertyTemplate kUnzip[] = {{441, "Archivname"}, {442, "Dateien"}, {443, "Verzeichnis"}, {444, "Kennwort"}};
constexpr PropertyTemplate kZip[] = {
    {551, "Archivname"}, {552, "Dateien"}, {553, "Unterverzeichnisse"}, {554, "Pfad speichern"}, {555, "Kennwort"}};
constexpr PropertyTemplate kFtp[] = {{661, "Server"},
                                     {662, "Port"},
                                     {663, "Remote Startverzeichnis"},
                                     {664, "Remote Datei"},
                                     {665, "Lok. Datei"},
                                     {666, "Download/Upload<br><font size=1>(True=Download)</font>"},
                                     {667, "Benutzername"},
                                     {668, "Kennwort"},
                                     {669, "Timeout"},
                                     {670, "Transfermode<br><font size=1>(Binary/Text)</font>"}};
constexpr PropertyTemplate kCommandFile[] = {{771, "Befehlsdatei"}, {772, "Verzeichnis"}, {773, "Parameter"}};
constexpr PropertyTemplate kSmtp[] = {{881, "Server"},   {882, "Port<br><font size=1>(z.B. 25)</font>"},
                                      {883, "Absender"}, {884, "Empfänger"},
                                      {885, "Betreff"},  {886, "Messagedatei"},
                                      {887, "Benutzer"}, {888, "Kennwort"}};
constexpr PropertyTemplate kOutlook[] = {{991, "Absender"}, {992, "Empfänger"}, {993, "Betreff"}};
constexpr PropertyTemplate kEncoding[] = {
    {1101, "Quelldatei"}, {1102, "Zieldatei"}, {1103, "Format<br><font size=1>(Bin64/UUEncode)</font>"}};
constexpr PropertyTemplate kEncryption[] = {{1211, "Quelldatei"}, {1212, "Zieldatei"}, {1213, "Schlüssel"}};
constexpr PropertyTemplate kFileMove[] = {{1321, "Quelldatei"}, {1322, "Zieldatei"}};
constexpr PropertyTemplate kFileCopy[] = {{1431, "Quelldatei"}, {1432, "Zieldatei"}};
constexpr PropertyTemplate kFileDelete[] = {{1541, "Dateiname"}};
constexpr PropertyTemplate kInDesign[] = {{1651, "Dokumentvoreinstellung", T::kValue, F::kNone, "'[Default]'"},
                                          {1652, "Seitenzahl", T::kValue, F::kNone, "1"},
                                          {1653, "Facing Pages", T::kValue, F::kNone, "True"},
                                          {1654, "Master Text Frame", T::kValue, F::kNone, "False"},
                                          {1655, "Dokumentgrößen", T::kHeading},
                                          {1656, "Seitengröße", T::kValue, F::kNone, "'A4'"},
                                          {1657, "Breite", T::kValue, F::kNone, "'210 mm'"},
                                          {1658, "Höhe", T::kValue, F::kNone, "'297 mm'"},
                                          {1659, "Orientierung", T::kValue, F::kNone, "'Portrait'"},
                                          {1660, "Spalten", T::kHeading},
                                          {1661, "Zahl", T::kValue, F::kNone, "2"},
                                          {1662, "Stegbreite", T::kValue, F::kNone, "'4,233 mm'"},
                                          {1663, "Ränder", T::kHeading},
                                          {1664, "Oben", T::kValue, F::kNone, "'12,7 mm'"},
                                          {1665, "Unten", T::kValue, F::kNone, "'12,7 mm'"},
                                          {1666, "Links", T::kValue, F::kNone, "'12,7 mm'"},
                                          {1667, "Rechts", T::kValue, F::kNone, "'12,7 mm'"}};
constexpr PropertyTemplate kFileTransfer[] = {{1761, "Sichtbarer Name"},
                                              {1762, "Zieldateiname"},
                                              {1763, "Dateiname"},
                                              {1764, "FileContent", T::kFromFile, F::kContentBase64},
                                              {1765, "FileDatum", T::kFromFile, F::kModificationTime},
                                              {1766, "FileLength", T::kFromFile, F::kSize},
                                              {1767, "Im Klient darstellen"}};
constexpr PropertyTemplate kFileInfoTransfer[] = {{1871, "Sichtbarer Name"},
                                                  {1872, "Zieldateiname"},
                                                  {1873, "Dateiname"},
                                                  {1874, "FileMD5", T::kFromFile, F::kMd5},
                                                  {1875, "FileDatum", T::kFromFile, F::kModificationTime},
                                                  {1876, "FileLength", T::kFromFile, F::kSize}};

constexpr std::array<PropStoneType, 18> kTypes = {{
    {1, 0, "Freie Eigenschaften", kFree},
    {1, 110, "Excel", kExcel},
    {1, 330, "PDF-Dokument", kPdf},
    {1, 220, "Word-Dokument", kWord},
    {2, 440, "UNZIP Archiv", kUnzip},
    {2, 550, "ZIP Archiv", kZip},
    {2, 660, "FTP Up-/Download", kFtp},
    {2, 770, "Befehlsdatei(*.cmd)", kCommandFile},
    {2, 880, "SMTP", kSmtp},
    {1, 990, "Outlook", kOutlook},
    {2, 1100, "Kodierung", kEncoding},
    {2, 1210, "Verschlüsselung", kEncryption},
    {2, 1320, "Datei verschieben", kFileMove},
    {2, 1430, "Datei kopieren", kFileCopy},
    {2, 1540, "Datei löschen", kFileDelete},
    {1, 1650, "Indesign Dokument", kInDesign},
    {1, 1760, "Datei übertragen", kFileTransfer},
    {1, 1870, "Datei info übertragen", kFileInfoTransfer},
}};

constexpr std::string_view kNonIdentifierChars = " /\\\a\n\r\t\"'`~!?@#$%^&*-+=()|{}[]<>:;,.";

}  // namespace

std::span<const PropStoneType> PropStoneTypes() { return kTypes; }

const PropStoneType* FindPropStoneType(int32_t code) {
  const auto found = std::find_if(kTypes.begin(), kTypes.end(), [&](const auto& type) { return type.code == code; });
  return found == kTypes.end() ? nullptr : &*found;
}

int32_t GetPropStoneTypeCount() { return static_cast<int32_t>(kTypes.size()); }

bool IsPropStoneTypeIndex(int32_t index) { return index >= 0 && index < GetPropStoneTypeCount(); }

CStringEx GetPropStoneTypeName(int32_t index) {
  return IsPropStoneTypeIndex(index) ? CStringEx(kTypes[static_cast<size_t>(index)].name) : CStringEx();
}

int32_t GetPropStoneTypeCode(const CStringEx& name) {
  for (const auto& type : kTypes) {
    if (name == type.name) return type.code;
  }
  return 0;
}

CStringEx GetPropStoneNameKey() { return CStringEx("Name"); }

CStringEx StripNonIdentifierChars(const CStringEx& text) {
  std::string_view view(text);
  if (view.find('<', 1) != std::string_view::npos) view = view.substr(0, view.find('<'));
  CStringEx out;
  for (const char c : view) {
    if (kNonIdentifierChars.find(c) == std::string_view::npos) out.push_back(c);
  }
  return out;
}

}  // namespace vexo
