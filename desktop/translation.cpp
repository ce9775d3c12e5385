#include "desktop/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace cv {

namespace {
constexpr const char* kTranslatorName = "cvQtChineseTranslation";
}  // namespace

bool InstallChineseTranslation() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  if (app->findChild<QTranslator*>(QString::fromLatin1(kTranslatorName), Qt::FindDirectChildrenOnly) != nullptr)
    return true;
  auto translator = std::make_unique<QTranslator>();
  translator->setObjectName(QString::fromLatin1(kTranslatorName));
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator.get()))
    return false;
  // Owned by the application from here, so it lives as long as the texts it translates.
  translator.release()->setParent(app);
  return true;
}

}  // namespace cv
