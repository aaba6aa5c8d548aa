// The configuration file "Perimonitor.ini": the load at construction, the destructor's save
// and the settings dialog's save. The database password is kept in the credential store under
// the data source and user it belongs to; the ini key "password" holds no secret. A relative
// report or log path is taken inside the program's directory, and a path inside it is written
// relative to it. A file that is not windows-1251 text, or that could not be read at start, is
// not written over: the session keeps its changes to itself. One that is UTF-8 text is read as
// UTF-8 and saved in windows-1251, unless a value does not fit that code page. The save's own
// steps (the lock, the codecs, the write) are ConfigSave's.
#include "mainu.h"
#include "mainu_p.h"
#include "mainu_views.h"
#include "ui_mainu.h"

#include "appglobals.h"
#include "configfile.h"
#include "configsave.h"
#include "passwordstore.h"
#include "settingskeys.h"
#include "tabpages.h"
#include "windowgeometry.h"

#include <QSettings>

namespace {

QString configPath()
{
    return appDir + QStringLiteral("Perimonitor.ini");
}

QPair<QString, QVariant> configValue(SettingKey key, const QVariant &value)
{
    return {settingPath(key), value};
}

// Logs what the file's save said, then what the store's part of it said.
void logConfigSave(Mainu *window, const QString &saveWarning, const QStringList &storeWarnings)
{
    for (const QString &warning : QStringList(saveWarning) + storeWarnings)
        if (!warning.isEmpty())
            window->logg(warning, 'w');
}

// Moves fileValue, a plain password of an older file, into the store under the key of odbc and
// user; fileValue is emptied once the store has it. Returns the warning to log, if any.
QString movePlainPassword(const QString &odbc, const QString &user, QString &fileValue)
{
    QString error;
    if (storePassword(databasePasswordKey(odbc, user), fileValue, &error) != PasswordStoreStatus::Ok)
        return passwordNotMovedText(odbc, user, error);
    fileValue.clear();
    return QString();
}

// Reads the password of the data source and user of settings from the store, and makes it
// theirs. Returns the warning to log, if any.
QString readDatabasePassword(MainSettings &settings)
{
    settings.password.clear();
    settings.passwordUnread = false;
    settings.passwordOdbc = settings.odbc;
    settings.passwordUser = settings.user;
    QString stored, error;
    const PasswordStoreStatus status = readStoredPassword(databasePasswordKey(settings.odbc, settings.user),
                                                          stored, &error);
    if (status == PasswordStoreStatus::Ok)
        settings.password = stored;
    if (status != PasswordStoreStatus::Unavailable)
        return QString();
    settings.passwordUnread = true;
    return passwordNotReadText(error);
}

// The password's part of the dialog's save: the store, and in fileValue what the file's key
// "password" is to hold (on entry, what it holds). Returns the warnings to log.
QStringList saveDatabasePassword(MainSettings &settings, bool passwordEdited, QString &fileValue)
{
    QStringList warnings;
    QString error;
    const bool otherPair = settings.odbc != settings.passwordOdbc || settings.user != settings.passwordUser;
    // A plain value of an older file is the password of the pair it was read with: it goes under
    // that pair's key, and never stays beside another pair (the next start would take it for
    // that pair's and store it over its entry).
    if (!fileValue.isEmpty() && (otherPair || !passwordEdited)) {
        const QString notMoved = movePlainPassword(settings.passwordOdbc, settings.passwordUser, fileValue);
        if (otherPair && !fileValue.isEmpty()) {
            warnings << passwordDroppedText(settings.passwordOdbc, settings.passwordUser, notMoved);
            fileValue.clear();
        } else {
            warnings << notMoved;
        }
    }
    if (otherPair && (!passwordEdited || settings.password.isEmpty())) {
        // The field holds the other pair's password, or none was given: the entry of the pair now
        // chosen is neither removed nor overwritten (other program directories use it too), and
        // its own password is read.
        warnings << readDatabasePassword(settings);
        warnings.removeAll(QString());
        return warnings;
    }
    warnings.removeAll(QString());
    // A field left as it was read says nothing new: writing it would undo another program
    // directory's change of the pair's password, and an empty one would delete an entry stored
    // since.
    if (!otherPair && !passwordEdited)
        return warnings;

    settings.passwordOdbc = settings.odbc;
    settings.passwordUser = settings.user;
    if (!settings.password.isEmpty())
        settings.passwordUnread = false;
    if (settings.passwordUnread) {
        // An empty field over a password that was never read says nothing about it: removing
        // the entry would take it from every directory that shares the data source and user.
        fileValue.clear();
    } else if (storePassword(databasePasswordKey(settings.odbc, settings.user), settings.password, &error)
               == PasswordStoreStatus::Ok) {
        fileValue.clear();
    } else {
        // Without a store the password lasts for this session only. A plain value from an
        // older file that equals it is left where it is, since nothing could take its place.
        warnings << passwordSessionOnlyText(error);
        if (fileValue != settings.password)
            fileValue.clear();
    }
    return warnings;
}

} // namespace

void Mainu::readConfig()
{
    const QString path = configPath();
    const ConfigFileCheck file = checkConfigFile(path);
    QString fileWarning;
    if (file.state == ConfigFileState::Unreadable)
        fileWarning = configUnreadableText(path, file.cause);
    else if (file.state == ConfigFileState::NotText)
        fileWarning = configNotTextText(path);
    // A settings object without a file reads every key as its default.
    d->configAtStart = file.state;
    const bool readable = file.state == ConfigFileState::Readable;
    QSettings s(readable ? path : QString(), QSettings::IniFormat);
    s.setIniCodec(configReadCodec(file));

    QString storeWarning;
    mainSettings.odbc = readSettingText(s, SettingKey::Odbc);
    mainSettings.user = readSettingText(s, SettingKey::User);
    // A plain value from older files is the password as it stands; the next save moves it
    // into the store.
    const QString plain = readSettingText(s, SettingKey::Password);
    if (!plain.isEmpty()) {
        mainSettings.password = plain;
        mainSettings.passwordUnread = false;
        mainSettings.passwordOdbc = mainSettings.odbc;
        mainSettings.passwordUser = mainSettings.user;
    } else {
        storeWarning = readDatabasePassword(mainSettings);
    }

    mainSettings.min_tray = readSettingFlag(s, SettingKey::MinTray);
    mainSettings.crhtml = readSettingFlag(s, SettingKey::CrHtml);
    setHtmlFile(programFilePath(readSettingText(s, SettingKey::HtmlFile)));

    // Pairs whose slots set enabled states: when neither widget changes, no signal runs,
    // so the slot's work is done here.
    auto loadCountAndUnit = [&](QSpinBox *count, QComboBox *unit, SettingKey countKey, SettingKey unitKey,
                                void (Mainu::*applyUnit)(int)) {
        const int oldCount = count->value();
        const int oldUnit = unit->currentIndex();
        count->setValue(readSettingNumber(s, countKey));
        unit->setCurrentIndex(readSettingIndex(s, unitKey, unit->count()));
        if (count->value() == oldCount && unit->currentIndex() == oldUnit)
            (this->*applyUnit)(unit->currentIndex());
    };
    loadCountAndUnit(ui->autoupd, ui->updunit, SettingKey::AutoUpd, SettingKey::AutoUpdUnit,
                     &Mainu::applyAutoUpdateUnit);
    loadCountAndUnit(ui->per, ui->perunit, SettingKey::Period, SettingKey::PeriodUnit,
                     &Mainu::applyPeriodUnit);

    ui->maxdxt->setValue(readSettingNumber(s, SettingKey::MaxDxt));
    ui->dxtunit->setCurrentIndex(readSettingIndex(s, SettingKey::DxtUnit, ui->dxtunit->count()));

    const int oldViewtype = ui->viewtype->currentIndex();
    ui->viewtype->setCurrentIndex(readSettingIndex(s, SettingKey::ViewType, ui->viewtype->count()));
    if (ui->viewtype->currentIndex() == oldViewtype)
        on_viewtype_currentIndexChanged(ui->viewtype->currentIndex());

    ui->scale1->setValue(readSettingNumber(s, SettingKey::Scale));
    if (ui->l3->value() != ui->scale1->value())
        ui->l3->setValue(ui->scale1->value());

    // Only a page record that exists is made current; another value leaves the form's page.
    const int tab = readSettingNumber(s, SettingKey::Tab);
    if (tab >= 0 && tab < tabPages->pages.size())
        tabPages->setCurrentPage(tab);

    ui->onlynodata->setChecked(readSettingFlag(s, SettingKey::OnlyNoData));
    ui->writelog->setChecked(readSettingFlag(s, SettingKey::WriteLog));
    ui->logfile->setText(readSettingText(s, SettingKey::LogFile));
    ui->limitelog->setChecked(readSettingFlag(s, SettingKey::LimiteLog));
    ui->logsize->setValue(readSettingNumber(s, SettingKey::LogSize));
    ui->chcolor->setCurrentIndex(readSettingIndex(s, SettingKey::ChColor, ui->chcolor->count()));
    ui->htmhead->setChecked(readSettingFlag(s, SettingKey::HtmHead));
    ui->clmn1->setValue(readSettingNumber(s, SettingKey::Clmn1));
    ui->clmn2->setValue(readSettingNumber(s, SettingKey::Clmn2));
    for (const Swatch &swatch : swatchesOf(*ui))
        setSwatchColor(swatch.widget, readSettingColour(s, swatch.key));

    restoreWindowGeometry(this, s, QStringLiteral("window"), -1, -1);

    // Logged once the log settings are known.
    for (const QString &warning : {fileWarning, storeWarning})
        if (!warning.isEmpty())
            logg(warning, 'w');
}

void Mainu::writeConfig()
{
    ConfigSave save(configPath(), d->configAtStart);
    // A plain password of an older file moves into the store, under the key of the data source
    // and user the file names, when it is the password in use for them; the file keeps it only
    // while the store cannot take it. The store is asked before the file's turn, so that its
    // wait holds no other copy of the program.
    QString plain = save.fileText(SettingKey::Password);
    const QString fileOdbc = save.fileText(SettingKey::Odbc);
    const QString fileUser = save.fileText(SettingKey::User);
    QString storeWarning;
    bool moved = false;
    if (!plain.isEmpty() && plain == mainSettings.password && fileOdbc == mainSettings.passwordOdbc
        && fileUser == mainSettings.passwordUser) {
        storeWarning = movePlainPassword(fileOdbc, fileUser, plain);
        moved = plain.isEmpty();
    }

    ConfigValues values{
        configValue(SettingKey::AutoUpd, ui->autoupd->value()),
        configValue(SettingKey::AutoUpdUnit, ui->updunit->currentIndex()),
        configValue(SettingKey::Period, ui->per->value()),
        configValue(SettingKey::PeriodUnit, ui->perunit->currentIndex()),
        configValue(SettingKey::MaxDxt, ui->maxdxt->value()),
        configValue(SettingKey::DxtUnit, ui->dxtunit->currentIndex()),
        configValue(SettingKey::ViewType, ui->viewtype->currentIndex()),
        configValue(SettingKey::Scale, ui->scale1->value()),
        configValue(SettingKey::Tab, tabPages->currentPage()),
        configValue(SettingKey::OnlyNoData, ui->onlynodata->isChecked()),
        configValue(SettingKey::WriteLog, ui->writelog->isChecked()),
        configValue(SettingKey::LogFile, storedProgramPath(ui->logfile->text())),
        configValue(SettingKey::LimiteLog, ui->limitelog->isChecked()),
        configValue(SettingKey::LogSize, ui->logsize->value()),
        configValue(SettingKey::ChColor, ui->chcolor->currentIndex()),
        configValue(SettingKey::HtmHead, ui->htmhead->isChecked()),
        configValue(SettingKey::Clmn1, ui->clmn1->value()),
        configValue(SettingKey::Clmn2, ui->clmn2->value()),
    };
    for (const Swatch &swatch : swatchesOf(*ui))
        values << configValue(swatch.key, swatchColor(swatch.widget, QPalette::Active).name());
    values += windowGeometryValues(this, QStringLiteral("window"));
    if (moved)
        values << configValue(SettingKey::Password, QString());
    logConfigSave(this, save.write(values), {storeWarning});
}

void Mainu::writeDatabaseConfig(bool passwordEdited)
{
    ConfigSave save(configPath(), d->configAtStart);
    // The store is asked before the file's turn, so that its wait holds no other copy of the
    // program.
    QString fileValue = save.fileText(SettingKey::Password);
    const QStringList storeWarnings = saveDatabasePassword(mainSettings, passwordEdited, fileValue);
    logConfigSave(this,
                  save.write({configValue(SettingKey::Odbc, mainSettings.odbc),
                              configValue(SettingKey::User, mainSettings.user),
                              configValue(SettingKey::Password, fileValue),
                              configValue(SettingKey::MinTray, mainSettings.min_tray),
                              configValue(SettingKey::CrHtml, mainSettings.crhtml),
                              configValue(SettingKey::HtmlFile, storedProgramPath(mainSettings.htmlFile))}),
                  storeWarnings);
}
