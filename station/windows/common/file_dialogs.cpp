#include "station/windows/common/file_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QTreeView>
#include <QUrl>

namespace cv {

namespace {

// The type column of the toolkit's own dialog. A file keeps the description of its kind, which
// the system's type database gives in the program's language.
class TFileTypeTexts final : public QFileIconProvider {
 public:
  QString type(const QFileInfo& Info) const override {
    if (Info.isDir()) return QStringLiteral("文件夹");
    if (Info.isFile()) return QFileIconProvider::type(Info);
    if (Info.isSymLink()) return QStringLiteral("快捷方式");  // one that leads nowhere
    return QStringLiteral("未知");
  }
};

// The toolkit's own dialog sizes its size and date columns for short English samples, without
// the cell's margins, so "34.56 KiB" and a date with its time show cut at the dialog's size.
// Those two take the width of their widest text (the view measures a bounded number of rows, so
// a folder of thousands of songs stays quick) and the name column takes what is left. A desktop
// dialog of the platform has no such view and is left as it is.
void FitSizeAndDateColumns(QFileDialog& Dialog) {
  auto* view = Dialog.findChild<QTreeView*>();
  if (view == nullptr || view->header()->count() < 4) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
}

class TDesktopFileDialogs final : public IFileDialogs {
 public:
  QStringList ChooseFiles(QWidget* Parent, const QString& StartFolder, const QString& Filter, bool Multiple) override {
    QFileDialog dialog(Parent, QString(), StartFolder, QtNameFilters(Filter));
    dialog.setFileMode(Multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    return Run(dialog);
  }
  QString ChooseFolder(QWidget* Parent, const QString& Caption) override {
    QFileDialog dialog(Parent, Caption);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QStringList chosen = Run(dialog);
    return chosen.isEmpty() ? QString() : chosen.front();
  }
  void OpenFolder(const QString& Folder) override { QDesktopServices::openUrl(QUrl::fromLocalFile(Folder)); }

 private:
  QStringList Run(QFileDialog& Dialog) {
    Dialog.setIconProvider(&Types_);
    FitSizeAndDateColumns(Dialog);
    if (Dialog.exec() != QDialog::Accepted) return {};
    return Dialog.selectedFiles();
  }

  TFileTypeTexts Types_;
};

}  // namespace

std::shared_ptr<IFileDialogs> DesktopFileDialogs() { return std::make_shared<TDesktopFileDialogs>(); }

QString QtNameFilters(const QString& Filter) {
  const QStringList parts = Filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    // "*.*" is every file on the platform the filters were written for.
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace cv
