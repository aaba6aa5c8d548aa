// The tree page: one line per channel in its channel colour and one per shown check in the
// colour of its state; and the display options that mark the views stale.
#include "mainu.h"
#include "mainu_views.h"
#include "tabpages.h"
#include "ui_mainu.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// The few colours of one fill, each held once as a value that every item shares.
class ColorValues
{
public:
    // Looks the colour up by equality and appends it only on a miss, so a fill builds one QVariant
    // per distinct colour rather than one per item. The reference it returns is handed straight to
    // setData, before any later call can append.
    const QVariant &of(const QColor &color)
    {
        for (const auto &entry : values)
            if (entry.first == color)
                return entry.second;
        values.append(qMakePair(color, QVariant(color)));
        return values.last().second;
    }

private:
    // Each distinct colour of the fill beside its variant, in the order of first use.
    QVector<QPair<QColor, QVariant>> values;
};

// Builds a parentless one-column item; the caller owns it until it is added to the tree or to
// another item.
QTreeWidgetItem *coloredItem(const QString &text, const ViewColor &color, ColorValues &values)
{
    QTreeWidgetItem *item = new QTreeWidgetItem(QStringList(text));
    item->setData(0, Qt::BackgroundRole, values.of(color.background));
    item->setData(0, Qt::ForegroundRole, values.of(QColor(color.text)));
    return item;
}

} // namespace

QString Mainu::gapText(const ChannelEntry &channel)
{
    return channelGapText(channel);
}

QString Mainu::checkText(int station, int location, int channel, int check, bool timeOnly)
{
    return checkEntryText(stations.at(station).locations.at(location).channels.at(channel).checks.at(check),
                          timeOnly);
}

bool Mainu::anyCheckNotOk(int station, int location, int channel)
{
    return anyCheckNotOkIn(stations, station, location, channel);
}

void Mainu::fillTree()
{
    // Works only when the tree page is current and the tree is stale. treeOk records that the
    // shown tree matches the data.
    if (!tabPages || tabPages->currentPage() != TreePage || treeOk)
        return;
    QTreeWidget *tree = ui->treeWidget;
    tree->clear();
    // The tree is cleared before this check, so a stale tree is emptied even when there is nothing
    // to show. treeOk stays false here, so the next call clears it again.
    if (!started || dbError)
        return;

    const int view = ui->viewtype->currentIndex();
    const int choice = ui->chcolor->currentIndex();
    const bool onlyNoData = ui->onlynodata->isChecked();
    const SwatchColors colors = swatchColorsOf(*ui);
    ColorValues values;
    CheckTextWriter texts;

    QList<QTreeWidgetItem *> lines;
    for (int i = 0; i < stations.size(); ++i) {
        // The checks are tested at station level, then location level, then channel level (-1 for
        // a level not narrowed). A station or location with only ok checks is skipped whole.
        if (onlyNoData && !anyCheckNotOk(i, -1, -1))
            continue;
        const StationEntry &st = stations.at(i);
        for (int j = 0; j < st.locations.size(); ++j) {
            if (onlyNoData && !anyCheckNotOk(i, j, -1))
                continue;
            const LocationEntry &loc = st.locations.at(j);
            const QString location = locationText(loc.lcode);
            for (int k = 0; k < loc.channels.size(); ++k) {
                if (onlyNoData && !anyCheckNotOk(i, j, k))
                    continue;
                const ChannelEntry &ch = loc.channels.at(k);
                QTreeWidgetItem *line = coloredItem(treeChannelLine(st.sta, ch.chan, location, gapText(ch)),
                                                    channelViewColor(colors, ch.checks, view, choice),
                                                    values);
                const int last = ch.checks.size() - 1;
                // A negative first index is clamped to 0. For example, with 8 checks and a first
                // shown check of 5, checks 5, 6 and 7 become children. A first index past the last
                // check gives a channel line with no children.
                for (int c = qMax(0, firstShownCheck(ch.checks.size(), view)); c <= last; ++c) {
                    const CheckEntry &check = ch.checks.at(c);
                    line->addChild(coloredItem(QStringLiteral("| ") + texts.text(check, false),
                                               stateViewColor(colors, check.state), values));
                }
                lines.append(line);
            }
        }
    }
    // The lines are collected and added in one call rather than one at a time.
    tree->addTopLevelItems(lines);
    treeOk = true;
}

// The view type changes the graph, the tree and the report, so all three are marked stale.
void Mainu::on_viewtype_currentIndexChanged(int)
{
    if (!started)
        return;
    graphOk = false;
    treeOk = false;
    htmlOk = false;
    refreshViews(false);
}

// The colour choice affects only the tree and the report, so the graph stays as it is.
void Mainu::on_chcolor_currentIndexChanged(int)
{
    if (!started)
        return;
    treeOk = false;
    htmlOk = false;
    refreshViews(false);
}

void Mainu::on_onlynodata_stateChanged(int)
{
    if (!started)
        return;
    treeOk = false;
    htmlOk = false;
    refreshViews(false);
}

void Mainu::on_htmhead_stateChanged(int)
{
    if (!started)
        return;
    htmlOk = false;
    refreshViews(false);
}

// Nothing is marked stale here. The newly current page is filled only if it is already stale.
void Mainu::on_tabWidget_currentChanged(int)
{
    if (!started)
        return;
    refreshViews(false);
}

// This handler is not gated on started. It redraws the graph and then mirrors the slider's value
// into l3.
void Mainu::on_scale1_valueChanged(int)
{
    graphOk = false;
    refreshViews(true);
    ui->l3->setValue(ui->scale1->value());
}

void Mainu::scupdated() {}
