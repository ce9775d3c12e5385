/*
 * Runs the catalogue duplicate tests as parameterised lookups; only the table name is built into
 * the statement text.
 */
#include "station/windows/editors/editor_database.h"

namespace cv {

TTakenKey FindTakenKey(TSqlQuery& Query, const char* Table, const std::string& Barcode, const std::string& Name,
                       const std::string* OldName) {
  const std::string table(Table);
  // The barcode is tested first and wins: adding barcode a1 named Tea while another row holds A1
  // returns Barcode without testing the name.
  if (!Barcode.empty()) {
    const bool taken =
        OldName == nullptr
            ? RecordExists(Query, "Select F1 from " + table + " where F1=? COLLATE NOCASE", {Barcode})
            : RecordExists(Query, "Select F1 from " + table + " where F1=? COLLATE NOCASE and F2<>? COLLATE NOCASE",
                           {Barcode, *OldName});
    if (taken) return TTakenKey::Barcode;
  }
  // On a modify, a match on the old name's own row is left out, so keeping a good's own name is no
  // clash.
  const bool taken =
      OldName == nullptr
          ? RecordExists(Query, "Select F2 from " + table + " where F2=? COLLATE NOCASE", {Name})
          : RecordExists(Query, "Select F2 from " + table + " where F2=? COLLATE NOCASE and F2<>? COLLATE NOCASE",
                         {Name, *OldName});
  return taken ? TTakenKey::Name : TTakenKey::None;
}

}  // namespace cv
