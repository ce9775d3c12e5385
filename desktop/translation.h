#pragma once
// The toolkit's own texts in Chinese: the buttons of every message box (是, 否, 确定, 取消), the
// file dialogs' and the edit boxes' menus. Both programs speak only Chinese, so the toolkit's
// Chinese translation (qtbase_zh_CN, from the toolkit's translations folder) is loaded whatever
// the desktop's language is.
//
// UI thread, after the QApplication exists and before the first window or box is made.

namespace cv {

// Installs the translation on the application (once: a second call changes nothing). False when
// the translation file is not there; the texts then stay English and the program goes on.
bool InstallChineseTranslation();

}  // namespace cv
