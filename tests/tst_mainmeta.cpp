/*
 * Pins Mainu's meta-object to a fixed slot list: its class name, its QMainWindow base, how many
 * methods it adds, and for each of them in turn the exact signature and that it is a slot.
 * Renaming, reordering or adding any slot, signal or invokable method in Mainu fails this test.
 * The form and the worker rely on these signatures staying exactly as listed.
 */
#include <QtTest>
#include "mainu.h"

// The main window's slots keep their places in the meta-object: the form binds them by
// name and the worker's signals reach them by signature.
class TestMainMeta : public QObject
{
    Q_OBJECT
private slots:
    void slotOrder()
    {
        const QStringList expected = {
            "dbthfin()", "logg(QString,char)", "on_viewtype_currentIndexChanged(int)",
            "on_l3_valueChanged(int)", "on_per_valueChanged(int)", "on_autoupd_valueChanged(int)",
            "on_perunit_currentIndexChanged(int)", "on_updunit_currentIndexChanged(int)",
            "on_updnow_clicked()", "on_pushButton_5_clicked()", "on_pushButton_4_clicked()",
            "on_pushButton_2_clicked()", "on_pushButton_3_clicked()", "on_scale1_valueChanged(int)",
            "hidetimeout()", "mtimeout()", "mtimeout2()", "tout()", "scupdated()",
            "iconActivated(QSystemTrayIcon::ActivationReason)", "on_tabWidget_currentChanged(int)",
            "on_onlynodata_stateChanged(int)", "on_pushButton_clicked()", "on_pushButton_6_clicked()",
            "on_pushButton_7_clicked()", "on_c_green_clicked()", "on_c_yellow_clicked()",
            "on_c_red_clicked()", "on_c_azure_clicked()", "on_c_gray_clicked()",
            "on_pushButton_8_clicked()", "on_chcolor_currentIndexChanged(int)",
            "on_pushButton_9_clicked()", "on_pushButton_10_clicked()", "on_pushButton_11_clicked()",
            "on_htmhead_stateChanged(int)", "on_pushButton_12_clicked()"};
        const QMetaObject &mo = Mainu::staticMetaObject;
        QCOMPARE(QString(mo.className()), QString("Mainu"));
        QCOMPARE(QString(mo.superClass()->className()), QString("QMainWindow"));
        // methodOffset is where Mainu's own methods start, after those of QMainWindow and its
        // bases, so the difference counts only what Mainu declares. A signal or invokable method
        // declared there would be counted too, and would fail the slot check below.
        QCOMPARE(mo.methodCount() - mo.methodOffset(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QMetaMethod m = mo.method(mo.methodOffset() + i);
            QCOMPARE(QString::fromLatin1(m.methodSignature()), expected.at(i));
            QCOMPARE(m.methodType(), QMetaMethod::Slot);
        }
    }
};

QTEST_MAIN(TestMainMeta)
#include "tst_mainmeta.moc"
