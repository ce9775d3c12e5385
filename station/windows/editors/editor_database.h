#pragma once
// What the station's catalogue editors add to the database use of every window
// (station/windows/common/window_database.h): the duplicate tests of a catalogue row.
//
// Main (GUI) thread, inside ReadDatabase or WriteDatabase.

#include <string>

#include "station/windows/common/window_database.h"

namespace cv {

// Which key of a catalogue row (barcode or name) another row already holds.
enum class TTakenKey { None, Barcode, Name };

// The duplicate tests of the goods and consumables catalogues (Table T3 or T10, F1 the
// barcode, F2 the name, names compared without case as the tables do): an empty barcode is
// never tested; with OldName given (a modify), the row of that name is left out.
TTakenKey FindTakenKey(TSqlQuery& Query, const char* Table, const std::string& Barcode, const std::string& Name,
                       const std::string* OldName);

}  // namespace cv
