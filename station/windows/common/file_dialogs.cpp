#include "station/windows/common/file_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace cv {

namespace {

class TDesktopFileDialogs final : public IFileDialogs {
 public:
  QStringList ChooseFiles(QWidget* Parent, const QString& StartFolder, const QString& Filter, bool Multiple) override {
    if (Multiple) return QFileDialog::getOpenFileNames(Parent, QString(), StartFolder, QtNameFilters(Filter));
    const QString file = QFileDialog::getOpenFileName(Parent, QString(), StartFolder, QtNameFilters(Filter));
    return file.isEmpty() ? QStringList() : QStringList{file};
  }
  QString ChooseFolder(QWidget* Parent, const QString& Caption) override {
    return QFileDialog::getExistingDirectory(Parent, Caption);
  }
  void OpenFolder(const QString& Folder) override { QDesktopServices::openUrl(QUrl::fromLocalFile(Folder)); }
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
