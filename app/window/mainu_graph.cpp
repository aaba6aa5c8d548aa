// The graph page: the checks of every channel as a timeline in the graph scene.
#include "mainu.h"

#include "choices.h"
#include "graphpaint.h"
#include "graphview.h"
#include "tabpages.h"
#include "ui_mainu.h"

#include <QComboBox>
#include <QSlider>
#include <QSpinBox>

void Mainu::drawGraph(bool keepScene)
{
    if (!started || graphOk || !tabPages || tabPages->currentPage() != GraphPage)
        return;

    // The scale slider's redraw draws the graph anew as well, so that nothing is added twice.
    Q_UNUSED(keepScene);
    scene.clear();

    // Only x is scaled; the previous scale is undone first, so the result depends only on the
    // slider's value.
    if (graphScale > 0)
        ui->gv->scale(1.0 / graphScale, 1.0);
    graphScale = ui->scale1->value() / 100.0;
    ui->gv->scale(graphScale, 1.0);

    const qint64 dxt = unitSeconds(ui->maxdxt->value(), ui->dxtunit->currentIndex());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int view = ui->viewtype->currentIndex();

    const GraphLayout layout = layoutGraph(stations, now, dxt, view);
    for (int s = 0; s < stations.size(); ++s)
        stations[s].separatorY = layout.separatorY.at(s);
    paintGraph(scene, layout, [this](int state) {
        Qt::GlobalColor text = Qt::black;
        return stateColor(state, &text);
    });

    graphOk = true;
}
