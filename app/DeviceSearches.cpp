/*
 * Each select-by dialog and the library-list clear here ignore their arguments and return at once.
 */
#include "app/DeviceSearches.h"

void ShowSelectByNameDialog(TLibraryPackage*, bool) { }
void ShowSelectByLibraryDialog(TLibraryPackage*, bool) { }
void ShowSelectByMemoryDialog(TLibraryPackage*, bool) { }
void ShowSelectByRegistersDialog(TLibraryPackage*, bool) { }
void ClearSelectByLibraryList() { }
