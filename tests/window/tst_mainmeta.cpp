/*
 * Uses Qt's meta-object data to check that Mainu, dbthread, tsets and tefrm keep their class
 * names, their Qt base classes and their own methods in a fixed order with fixed kinds. Counting
 * from methodOffset skips everything inherited, so index i of each expected list matches the
 * class's own i-th declared signal or slot. A renamed, added, removed or reordered method fails on
 * the count or on the first signature that differs.
 */
#include <QtTest>
#include "dbthread.h"
#include "mainu.h"
#include "tefrm.h"
#include "tsets.h"

// Lets a const QMetaObject pointer be stored in a QTest data column.
Q_DECLARE_METATYPE(const QMetaObject *)

// The main window's slots keep their places in the meta-object: the form binds them by
// name and the worker's signals reach them by signature.
class TestMainMeta : public QObject
{
    Q_OBJECT
private slots:
    void slotOrder()
    {
        // Signatures in declaration order, as methodSignature gives them: normalized, with
        // parameter types and without names.
        const QStringList expected = {"dbthfin()",
                                      "logg(QString,char)",
                                      "on_viewtype_currentIndexChanged(int)",
                                      "on_l3_valueChanged(int)",
                                      "on_per_valueChanged(int)",
                                      "on_autoupd_valueChanged(int)",
                                      "on_perunit_currentIndexChanged(int)",
                                      "on_updunit_currentIndexChanged(int)",
                                      "on_updnow_clicked()",
                                      "on_pushButton_5_clicked()",
                                      "on_pushButton_4_clicked()",
                                      "on_pushButton_2_clicked()",
                                      "on_pushButton_3_clicked()",
                                      "on_scale1_valueChanged(int)",
                                      "hidetimeout()",
                                      "mtimeout()",
                                      "mtimeout2()",
                                      "tout()",
                                      "scupdated()",
                                      "iconActivated(QSystemTrayIcon::ActivationReason)",
                                      "on_tabWidget_currentChanged(int)",
                                      "on_onlynodata_stateChanged(int)",
                                      "on_pushButton_clicked()",
                                      "on_pushButton_6_clicked()",
                                      "on_pushButton_7_clicked()",
                                      "on_c_green_clicked()",
                                      "on_c_yellow_clicked()",
                                      "on_c_red_clicked()",
                                      "on_c_azure_clicked()",
                                      "on_c_gray_clicked()",
                                      "on_pushButton_8_clicked()",
                                      "on_chcolor_currentIndexChanged(int)",
                                      "on_pushButton_9_clicked()",
                                      "on_pushButton_10_clicked()",
                                      "on_pushButton_11_clicked()",
                                      "on_htmhead_stateChanged(int)",
                                      "on_pushButton_12_clicked()"};
        const QMetaObject &mo = Mainu::staticMetaObject;
        QCOMPARE(QString(mo.className()), QString("Mainu"));
        QCOMPARE(QString(mo.superClass()->className()), QString("QMainWindow"));
        // An equal count means no own method was added or removed; the loop then checks each one's
        // place.
        QCOMPARE(mo.methodCount() - mo.methodOffset(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QMetaMethod m = mo.method(mo.methodOffset() + i);
            QCOMPARE(QString::fromLatin1(m.methodSignature()), expected.at(i));
            // Each own method of the window is a slot; it declares no signals.
            QCOMPARE(m.methodType(), QMetaMethod::Slot);
        }
    }

    // The worker and the dialogs: class name, base and their own methods in order (the forms bind
    // the dialogs' slots by name, the window connects to the worker's signal by signature).
    void otherClasses_data()
    {
        QTest::addColumn<const QMetaObject *>("meta");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QList<int>>("types");
        // Plain ints, so the kinds fit a QList<int> column; they are compared through
        // int(m.methodType()).
        const int signal = QMetaMethod::Signal;
        const int slot = QMetaMethod::Slot;
        // clang-format off
        QTest::newRow("worker") << &dbthread::staticMetaObject << "dbthread" << "QThread"
                                << QStringList{"logg(QString,char)"} << QList<int>{signal};
        QTest::newRow("settings dialog")
            << &tsets::staticMetaObject << "tsets" << "QDialog"
            << QStringList{"on_odbcs_currentIndexChanged(int)", "on_pushButton_2_clicked()", "on_pushButton_clicked()",
                           "on_pushButton_3_clicked()", "on_crhtml_stateChanged(int)"}
            << QList<int>{slot, slot, slot, slot, slot};
        QTest::newRow("text dialog") << &tefrm::staticMetaObject << "tefrm" << "QDialog"
                                     << QStringList{"on_button1_clicked()"} << QList<int>{slot};
        // clang-format on
    }
    void otherClasses()
    {
        QFETCH(const QMetaObject *, meta);
        QFETCH(QString, className);
        QFETCH(QString, base);
        QFETCH(QStringList, methods);
        QFETCH(QList<int>, types);
        QCOMPARE(QString(meta->className()), className);
        // superClass gives the direct base only, so a class placed between them would fail here.
        QCOMPARE(QString(meta->superClass()->className()), base);
        // For "settings dialog" this means exactly five own slots, in the listed order.
        QCOMPARE(meta->methodCount() - meta->methodOffset(), methods.size());
        for (int i = 0; i < methods.size(); ++i) {
            const QMetaMethod m = meta->method(meta->methodOffset() + i);
            QCOMPARE(QString::fromLatin1(m.methodSignature()), methods.at(i));
            QCOMPARE(int(m.methodType()), types.at(i));
        }
    }
};

QTEST_MAIN(TestMainMeta)
#include "tst_mainmeta.moc"
