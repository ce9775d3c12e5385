#pragma once
// The file and folder choosers of the station's windows and the opening of a folder in the
// desktop's file manager, behind one small interface so that tests answer them from a script
// and never block on a real dialog. DesktopFileDialogs() is the real one (Qt's dialogs and the
// desktop's file manager). Its dialogs name a folder "文件夹" in their type column (the
// toolkit's Chinese translation has no text for it and would show "Folder") and show every size
// and date whole at their first size.
//
// Used by the windows that pick song, prompt, announcement and member files. Main (GUI) thread
// only.

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace cv {

class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;

  // Existing files the operator chose (at most one unless Multiple), empty when cancelled.
  // Filter is written as the platform wrote it: "mp3文件|*.mp3|所有文件|*.*".
  virtual QStringList ChooseFiles(QWidget* Parent, const QString& StartFolder, const QString& Filter, bool Multiple) = 0;
  // An existing folder, empty when cancelled.
  virtual QString ChooseFolder(QWidget* Parent, const QString& Caption) = 0;
  // Shows Folder in the desktop's file manager; a failure is not reported.
  virtual void OpenFolder(const QString& Folder) = 0;
};

std::shared_ptr<IFileDialogs> DesktopFileDialogs();

// A filter in the platform's form as Qt's name filters: "mp3文件 (*.mp3);;所有文件 (*)".
QString QtNameFilters(const QString& Filter);

}  // namespace cv
