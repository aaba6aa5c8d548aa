// The configuration file "Perimonitor.ini": the load at construction, the destructor's save
// and the settings dialog's save. The database password is kept in the credential store under
// the data source and user it belongs to; the ini key "password" holds no secret. A relative
// report or log path is taken inside the program's directory, and a path inside it is written
// relative to it.
#include "mainu.h"
#include "mainu_views.h"
#include "ui_mainu.h"

#include "appglobals.h"
#include "choices.h"
#include "passwordstore.h"
#include "settingskeys.h"
#include "tabpages.h"
#include "windowgeometry.h"

#include <QLocale>
#include <QSettings>

namespace {

QString configPath()
{
    return appDir + QStringLiteral("Perimonitor.ini");
}

// The ini text of a value. The settings class reads a hand-written value with an unquoted
// comma as a list; joined back with "," it reads as written (a path or a legacy password with
// a comma). Blanks around such a comma are dropped by the settings class itself.
QString iniText(const QVariant &value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString readText(QSettings &s, const QString &key, const QString &fallback)
{
    const QVariant v = s.value(key);
    return v.isValid() ? iniText(v) : fallback;
}

// A number that does not convert reads as 0.
int readInt(QSettings &s, const QString &key, int fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    if (v.type() == QVariant::Int || v.type() == QVariant::LongLong || v.type() == QVariant::Double)
        return v.toInt();
    const QString text = iniText(v).trimmed();
    bool ok = false;
    int n = QLocale().toInt(text, &ok);
    if (!ok)
        n = QLocale::c().toInt(text, &ok);
    return ok ? n : 0;
}

// "true"/"false" as written by the settings class; a number counts when not 0; anything
// else reads as false.
bool readBool(QSettings &s, const QString &key, bool fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    if (v.type() == QVariant::Bool)
        return v.toBool();
    const QString text = iniText(v).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = QLocale::c().toInt(text, &ok);
    return ok && n != 0;
}

// A list position the combo box does not have reads as the key's default.
int readIndex(QSettings &s, const QString &key, int fallback, int count)
{
    const int index = readInt(s, key, fallback);
    return index >= 0 && index < count ? index : fallback;
}

// A colour name that names no colour reads as the key's default.
QColor readColour(QSettings &s, const QString &key, const char *fallback)
{
    const QColor colour(readText(s, key, QString::fromLatin1(fallback)));
    return colour.isValid() ? colour : QColor(QString::fromLatin1(fallback));
}

} // namespace

void Mainu::readConfig()
{
    QSettings s(configPath(), QSettings::IniFormat);
    s.setIniCodec(fileCodec);

    QString storeWarning;
    s.beginGroup(QStringLiteral("database"));
    mainSettings.odbc = readText(s, QStringLiteral("odbc"), QStringLiteral("zrd"));
    mainSettings.user = readText(s, QStringLiteral("user"), QStringLiteral("zrd"));
    // A plain value from older files is the password as it stands; the next save moves it
    // into the store.
    const QString plain = readText(s, QStringLiteral("password"), QString());
    s.endGroup();
    mainSettings.password.clear();
    mainSettings.passwordUnread = false;
    if (!plain.isEmpty()) {
        mainSettings.password = plain;
    } else {
        QString stored, error;
        const PasswordStoreStatus status = readStoredPassword(
            databasePasswordKey(mainSettings.odbc, mainSettings.user), stored, &error);
        if (status == PasswordStoreStatus::Ok)
            mainSettings.password = stored;
        else if (status == PasswordStoreStatus::Unavailable) {
            mainSettings.passwordUnread = true;
            storeWarning = QStringLiteral("Хранилище паролей недоступно, пароль базы данных не прочитан: ")
                           + error;
        }
    }

    s.beginGroup(QStringLiteral("global"));
    mainSettings.min_tray = readBool(s, QStringLiteral("min_tray"), false);
    mainSettings.crhtml = readBool(s, QStringLiteral("crhtml"), false);
    setHtmlFile(
        programFilePath(readText(s, QStringLiteral("htmlfile"), appDir + QStringLiteral("zrd_statis.htm"))));

    // Pairs whose slots set enabled states: when neither widget changes, no signal runs,
    // so the slot's work is done here.
    auto loadCountAndUnit = [&](QSpinBox *count, QComboBox *unit, const QString &countKey, int countDefault,
                                const QString &unitKey, int unitDefault, void (Mainu::*applyUnit)(int)) {
        const int oldCount = count->value();
        const int oldUnit = unit->currentIndex();
        count->setValue(readInt(s, countKey, countDefault));
        unit->setCurrentIndex(readIndex(s, unitKey, unitDefault, unit->count()));
        if (count->value() == oldCount && unit->currentIndex() == oldUnit)
            (this->*applyUnit)(unit->currentIndex());
    };
    loadCountAndUnit(ui->autoupd, ui->updunit, QStringLiteral("autoupd"), 15, QStringLiteral("autoupdunit"),
                     MinutesUnit, &Mainu::applyAutoUpdateUnit);
    loadCountAndUnit(ui->per, ui->perunit, QStringLiteral("period"), 2, QStringLiteral("periodunit"),
                     HoursUnit, &Mainu::applyPeriodUnit);

    ui->maxdxt->setValue(readInt(s, QStringLiteral("maxdxt"), 16));
    ui->dxtunit->setCurrentIndex(readIndex(s, QStringLiteral("dxtunit"), MinutesUnit, ui->dxtunit->count()));

    const int oldViewtype = ui->viewtype->currentIndex();
    ui->viewtype->setCurrentIndex(
        readIndex(s, QStringLiteral("viewtype"), LastCheckView, ui->viewtype->count()));
    if (ui->viewtype->currentIndex() == oldViewtype)
        on_viewtype_currentIndexChanged(ui->viewtype->currentIndex());

    ui->scale1->setValue(readInt(s, QStringLiteral("scale"), 100));
    if (ui->l3->value() != ui->scale1->value())
        ui->l3->setValue(ui->scale1->value());

    // Only a page record that exists is made current; another value leaves the form's page.
    const int tab = readInt(s, QStringLiteral("tab"), TreePage);
    if (tab >= 0 && tab < tabPages->pages.size())
        tabPages->setCurrentPage(tab);

    ui->onlynodata->setChecked(readBool(s, QStringLiteral("onlynodata"), false));
    ui->writelog->setChecked(readBool(s, QStringLiteral("writelog"), true));
    ui->logfile->setText(readText(s, QStringLiteral("logfile"), appDir + QStringLiteral("Perimonitor.log")));
    ui->limitelog->setChecked(readBool(s, QStringLiteral("limitelog"), true));
    ui->logsize->setValue(readInt(s, QStringLiteral("logsize"), 300));
    ui->chcolor->setCurrentIndex(
        readIndex(s, QStringLiteral("chcolor"), YellowWhenMixed, ui->chcolor->count()));
    ui->htmhead->setChecked(readBool(s, QStringLiteral("htmhead"), true));
    ui->clmn1->setValue(readInt(s, QStringLiteral("clmn1"), 1));
    ui->clmn2->setValue(readInt(s, QStringLiteral("clmn2"), 1));
    for (const Swatch &swatch : swatchesOf(*ui))
        setSwatchColor(swatch.widget, readColour(s, QString::fromLatin1(swatch.key), swatch.defaultColor));
    s.endGroup();

    restoreWindowGeometry(this, s, QStringLiteral("window"), -1, -1);

    // Logged once the log settings are known.
    if (!storeWarning.isEmpty())
        logg(storeWarning, 'w');
}

// Moves a plain password that older files hold into the store, under the key of the data
// source and user in use; the file keeps it only while the store cannot take it. Returns the
// warning to log, if any.
static QString movePlainPassword(QSettings &s, const MainSettings &settings)
{
    const QString &sessionPassword = settings.password;
    s.beginGroup(QStringLiteral("database"));
    const QString plain = readText(s, QStringLiteral("password"), QString());
    QString warning;
    if (!plain.isEmpty() && plain == sessionPassword) {
        QString error;
        if (storePassword(databasePasswordKey(settings.odbc, settings.user), plain, &error)
            == PasswordStoreStatus::Ok)
            s.setValue(QStringLiteral("password"), QString());
        else
            warning = QStringLiteral(
                          "Хранилище паролей недоступно, пароль базы данных не перенесён из файла настроек: ")
                      + error;
    }
    s.endGroup();
    return warning;
}

void Mainu::writeConfig()
{
    QSettings s(configPath(), QSettings::IniFormat);
    s.setIniCodec(fileCodec);

    s.beginGroup(QStringLiteral("global"));
    s.setValue(QStringLiteral("autoupd"), ui->autoupd->value());
    s.setValue(QStringLiteral("autoupdunit"), ui->updunit->currentIndex());
    s.setValue(QStringLiteral("period"), ui->per->value());
    s.setValue(QStringLiteral("periodunit"), ui->perunit->currentIndex());
    s.setValue(QStringLiteral("maxdxt"), ui->maxdxt->value());
    s.setValue(QStringLiteral("dxtunit"), ui->dxtunit->currentIndex());
    s.setValue(QStringLiteral("viewtype"), ui->viewtype->currentIndex());
    s.setValue(QStringLiteral("scale"), ui->scale1->value());
    s.setValue(QStringLiteral("tab"), tabPages->currentPage());
    s.setValue(QStringLiteral("onlynodata"), ui->onlynodata->isChecked());
    s.setValue(QStringLiteral("writelog"), ui->writelog->isChecked());
    s.setValue(QStringLiteral("logfile"), storedProgramPath(ui->logfile->text()));
    s.setValue(QStringLiteral("limitelog"), ui->limitelog->isChecked());
    s.setValue(QStringLiteral("logsize"), ui->logsize->value());
    s.setValue(QStringLiteral("chcolor"), ui->chcolor->currentIndex());
    s.setValue(QStringLiteral("htmhead"), ui->htmhead->isChecked());
    s.setValue(QStringLiteral("clmn1"), ui->clmn1->value());
    s.setValue(QStringLiteral("clmn2"), ui->clmn2->value());
    for (const Swatch &swatch : swatchesOf(*ui))
        s.setValue(QString::fromLatin1(swatch.key), swatchColor(swatch.widget, QPalette::Active).name());
    s.endGroup();

    saveWindowGeometry(this, s, QStringLiteral("window"));

    const QString warning = movePlainPassword(s, mainSettings);
    s.sync();
    if (!warning.isEmpty())
        logg(warning, 'w');
}

void Mainu::writeDatabaseConfig()
{
    QSettings s(configPath(), QSettings::IniFormat);
    s.setIniCodec(fileCodec);

    s.beginGroup(QStringLiteral("database"));
    s.setValue(QStringLiteral("odbc"), mainSettings.odbc);
    s.setValue(QStringLiteral("user"), mainSettings.user);
    QString warning, error;
    if (!mainSettings.password.isEmpty())
        mainSettings.passwordUnread = false;
    if (mainSettings.passwordUnread) {
        // An empty field over a password that was never read says nothing about it: removing
        // the entry would take it from every directory that shares the data source and user.
        s.setValue(QStringLiteral("password"), QString());
    } else if (storePassword(databasePasswordKey(mainSettings.odbc, mainSettings.user), mainSettings.password,
                             &error)
               == PasswordStoreStatus::Ok) {
        s.setValue(QStringLiteral("password"), QString());
    } else {
        // Without a store the password lasts for this session only. A plain value from an
        // older file that equals it is left where it is, since nothing could take its place.
        warning = QStringLiteral(
                      "Хранилище паролей недоступно, пароль базы данных сохранён только на время сеанса: ")
                  + error;
        if (readText(s, QStringLiteral("password"), QString()) != mainSettings.password)
            s.setValue(QStringLiteral("password"), QString());
    }
    s.endGroup();

    s.beginGroup(QStringLiteral("global"));
    s.setValue(QStringLiteral("min_tray"), mainSettings.min_tray);
    s.setValue(QStringLiteral("crhtml"), mainSettings.crhtml);
    s.setValue(QStringLiteral("htmlfile"), storedProgramPath(mainSettings.htmlFile));
    s.endGroup();
    s.sync();

    if (!warning.isEmpty())
        logg(warning, 'w');
}
