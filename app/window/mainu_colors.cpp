// State colours and the legend's colour swatches.
#include "mainu.h"
#include "mainu_views.h"
#include "messages.h"
#include "ui_mainu.h"

#include <QColorDialog>
#include <QPalette>

// The five legend swatches in a fixed order, each with its setting key and the SwatchColors member
// it fills. The constructor, readConfig and writeConfig all walk this list.
std::array<Swatch, 5> swatchesOf(const Ui_Mainu &ui)
{
    return {{{ui.c_green, SettingKey::CGreen, &SwatchColors::green},
             {ui.c_yellow, SettingKey::CYellow, &SwatchColors::yellow},
             {ui.c_red, SettingKey::CRed, &SwatchColors::red},
             {ui.c_azure, SettingKey::CAzure, &SwatchColors::azure},
             {ui.c_gray, SettingKey::CGray, &SwatchColors::gray}}};
}

// A swatch's colour is the Window brush of its palette in the given group; setSwatchColor keeps
// all three groups equal.
QColor swatchColor(const QWidget *swatch, QPalette::ColorGroup group)
{
    return swatch->palette().brush(group, QPalette::Window).color();
}

SwatchColors swatchColorsOf(const Ui_Mainu &ui)
{
    SwatchColors c;
    // Through the pointer to member, each swatch fills its own field of c.
    for (const Swatch &swatch : swatchesOf(ui))
        c.*swatch.color = swatchColor(swatch.widget);
    return c;
}

QColor Mainu::stateColor(int state, Qt::GlobalColor *textColor)
{
    // The colours are taken from the swatches at each call, so a newly chosen colour applies at
    // once. The text colour is written only when textColor is not null.
    const ViewColor c = stateViewColor(swatchColorsOf(*ui), state);
    if (textColor)
        *textColor = c.text;
    return c.background;
}

QColor Mainu::channelColor(const QVector<CheckEntry> &checks, int viewIndex, int choiceIndex,
                           Qt::GlobalColor *textColor)
{
    const ViewColor c = channelViewColor(swatchColorsOf(*ui), checks, viewIndex, choiceIndex);
    if (textColor)
        *textColor = c.text;
    return c.background;
}

void Mainu::setSwatchColor(QWidget *swatch, const QColor &colour)
{
    QPalette palette = swatch->palette();
    const QBrush brush(colour, Qt::SolidPattern);
    // All three groups get the same brush, so the swatch looks the same when the window is
    // inactive or the widget is disabled.
    palette.setBrush(QPalette::Active, QPalette::Window, brush);
    palette.setBrush(QPalette::Inactive, QPalette::Window, brush);
    palette.setBrush(QPalette::Disabled, QPalette::Window, brush);
    swatch->setPalette(palette);
    // While readConfig runs during construction, started is still 0 and only the palette changes.
    // After that, every view is marked out of date and redrawn with the new colour.
    if (started) {
        graphOk = false;
        treeOk = false;
        htmlOk = false;
        refreshViews(false);
    }
}

bool Mainu::chooseSwatchColor(QWidget *swatch)
{
    QColorDialog dialog(swatchColor(swatch, QPalette::Active), this);
    // A cancelled dialog leaves the swatch and the views as they were and returns false.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setSwatchColor(swatch, dialog.selectedColor());
    return true;
}

void Mainu::on_c_green_clicked()
{
    chooseSwatchColor(ui->c_green);
}

void Mainu::on_c_yellow_clicked()
{
    chooseSwatchColor(ui->c_yellow);
}

void Mainu::on_c_red_clicked()
{
    chooseSwatchColor(ui->c_red);
}

void Mainu::on_c_azure_clicked()
{
    chooseSwatchColor(ui->c_azure);
}

void Mainu::on_c_gray_clicked()
{
    chooseSwatchColor(ui->c_gray);
}

void Mainu::on_pushButton_8_clicked()
{
    // Shows the help on the two ways a "station:channel:lcode" row can be coloured.
    messageHook(this,
                QStringLiteral(
                    "<b>Цвет последней проверки</b><br>Строка \"станция:канал:lcode\" будет выделена тем же "
                    "цветом, что и последняя строка подробной статистики для этой \"станция:канал:lcode\". "
                    "Это полезно, когда нужно знать текущее состояние данных.<br><br><b>Жёлтый при ошибках "
                    "или сплошной</b><br>Если в подробной статистике для \"станция:канал:lcode\" есть "
                    "НЕзелёные строки, то строка \"станция:канал:lcode\" будет выделена жёлтым цветом. Если "
                    "вся подробная статистика одного цвета, то строка \"станция:канал:lcode\" тоже будет "
                    "этого цвета."),
                3, 1024);
}
