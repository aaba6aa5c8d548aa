// The configuration file "Perimonitor.ini": the load at construction, the destructor's save
// and the settings dialog's save. The database password is kept in the credential store under
// the data source and user it belongs to; the ini key "password" holds no secret. A relative
// report or log path is taken inside the program's directory, and a path inside it is written
// relative to it.
#include "mainu.h"
#include "mainu_views.h"
#include "ui_mainu.h"

#include "appglobals.h"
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

} // namespace

void Mainu::readConfig()
{
    QSettings s(configPath(), QSettings::IniFormat);
    s.setIniCodec(fileCodec);

    QString storeWarning;
    mainSettings.odbc = readSettingText(s, SettingKey::Odbc);
    mainSettings.user = readSettingText(s, SettingKey::User);
    // A plain value from older files is the password as it stands; the next save moves it
    // into the store.
    const QString plain = readSettingText(s, SettingKey::Password);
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
    if (!storeWarning.isEmpty())
        logg(storeWarning, 'w');
}

// Moves a plain password that older files hold into the store, under the key of the data
// source and user in use; the file keeps it only while the store cannot take it. Returns the
// warning to log, if any.
static QString movePlainPassword(QSettings &s, const MainSettings &settings)
{
    const QString &sessionPassword = settings.password;
    const QString plain = readSettingText(s, SettingKey::Password);
    QString warning;
    if (!plain.isEmpty() && plain == sessionPassword) {
        QString error;
        if (storePassword(databasePasswordKey(settings.odbc, settings.user), plain, &error)
            == PasswordStoreStatus::Ok)
            writeSetting(s, SettingKey::Password, QString());
        else
            warning = QStringLiteral(
                          "Хранилище паролей недоступно, пароль базы данных не перенесён из файла настроек: ")
                      + error;
    }
    return warning;
}

void Mainu::writeConfig()
{
    QSettings s(configPath(), QSettings::IniFormat);
    s.setIniCodec(fileCodec);

    writeSetting(s, SettingKey::AutoUpd, ui->autoupd->value());
    writeSetting(s, SettingKey::AutoUpdUnit, ui->updunit->currentIndex());
    writeSetting(s, SettingKey::Period, ui->per->value());
    writeSetting(s, SettingKey::PeriodUnit, ui->perunit->currentIndex());
    writeSetting(s, SettingKey::MaxDxt, ui->maxdxt->value());
    writeSetting(s, SettingKey::DxtUnit, ui->dxtunit->currentIndex());
    writeSetting(s, SettingKey::ViewType, ui->viewtype->currentIndex());
    writeSetting(s, SettingKey::Scale, ui->scale1->value());
    writeSetting(s, SettingKey::Tab, tabPages->currentPage());
    writeSetting(s, SettingKey::OnlyNoData, ui->onlynodata->isChecked());
    writeSetting(s, SettingKey::WriteLog, ui->writelog->isChecked());
    writeSetting(s, SettingKey::LogFile, storedProgramPath(ui->logfile->text()));
    writeSetting(s, SettingKey::LimiteLog, ui->limitelog->isChecked());
    writeSetting(s, SettingKey::LogSize, ui->logsize->value());
    writeSetting(s, SettingKey::ChColor, ui->chcolor->currentIndex());
    writeSetting(s, SettingKey::HtmHead, ui->htmhead->isChecked());
    writeSetting(s, SettingKey::Clmn1, ui->clmn1->value());
    writeSetting(s, SettingKey::Clmn2, ui->clmn2->value());
    for (const Swatch &swatch : swatchesOf(*ui))
        writeSetting(s, swatch.key, swatchColor(swatch.widget, QPalette::Active).name());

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

    writeSetting(s, SettingKey::Odbc, mainSettings.odbc);
    writeSetting(s, SettingKey::User, mainSettings.user);
    QString warning, error;
    if (!mainSettings.password.isEmpty())
        mainSettings.passwordUnread = false;
    if (mainSettings.passwordUnread) {
        // An empty field over a password that was never read says nothing about it: removing
        // the entry would take it from every directory that shares the data source and user.
        writeSetting(s, SettingKey::Password, QString());
    } else if (storePassword(databasePasswordKey(mainSettings.odbc, mainSettings.user), mainSettings.password,
                             &error)
               == PasswordStoreStatus::Ok) {
        writeSetting(s, SettingKey::Password, QString());
    } else {
        // Without a store the password lasts for this session only. A plain value from an
        // older file that equals it is left where it is, since nothing could take its place.
        warning = QStringLiteral(
                      "Хранилище паролей недоступно, пароль базы данных сохранён только на время сеанса: ")
                  + error;
        if (readSettingText(s, SettingKey::Password) != mainSettings.password)
            writeSetting(s, SettingKey::Password, QString());
    }

    writeSetting(s, SettingKey::MinTray, mainSettings.min_tray);
    writeSetting(s, SettingKey::CrHtml, mainSettings.crhtml);
    writeSetting(s, SettingKey::HtmlFile, storedProgramPath(mainSettings.htmlFile));
    s.sync();

    if (!warning.isEmpty())
        logg(warning, 'w');
}
