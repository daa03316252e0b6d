/*
 * Swaps the one Qt translator installed from here for that of another language.
 */
#include "platform/vcl/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace vcl {

namespace {

std::unique_ptr<QTranslator> installed;

} // namespace

bool UseQtTranslation(const QLocale &locale)
{
    // The old translator goes before the new one loads, so a failed load ends in the built-in
    // texts.
    if (installed)
        QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Qt takes no ownership of a translator, so it must be kept alive here.
    installed = std::move(translator);
    return true;
}

} // namespace vcl
