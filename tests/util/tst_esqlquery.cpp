/*
 * Tests QESqlQuery, an object that is both a QObject and a QSqlQuery and announces movement
 * through three parameterless signals: beforeScroll before a move is tried, scrolled only after
 * the position really changed, and beforeFinish before finish or clear. initTestCase runs before
 * every other slot and opens the shared in-memory SQLite connection that all later tests query,
 * holding rows 1, 2 and 3 of table t. Recorder turns the signals into letters that each test
 * compares step by step. The tests cover the meta-object, casts, each navigation method, inactive
 * and non-SELECT queries, the constructors, copies and ownership by a parent.
 */
#include <QtTest>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include "esqlquery.h"

// The signalling query: when each of its three signals fires, and its meta-object.
class TestESqlQuery : public QObject
{
    Q_OBJECT
    QSqlDatabase db;

    // Records the signals of a query as one text, e.g. "B S" for beforeScroll, scrolled.
    struct Recorder
    {
        // Letters accumulate in emission order until take() empties the list.
        QStringList events;
        // The lambdas have no context object, so they are not disconnected when the Recorder dies;
        // this holds up because every Recorder here is destroyed before its query and a query's
        // destructor emits nothing, as ownedByParent checks.
        explicit Recorder(QESqlQuery &q)
        {
            QObject::connect(&q, &QESqlQuery::beforeScroll, [this] { events << "B"; });
            QObject::connect(&q, &QESqlQuery::scrolled, [this] { events << "S"; });
            QObject::connect(&q, &QESqlQuery::beforeFinish, [this] { events << "F"; });
        }
        // Clearing after the join lets each comparison see only the signals of the last step; with
        // nothing recorded the result is an empty QString.
        QString take()
        {
            const QString s = events.join(' ');
            events.clear();
            return s;
        }
    };

private slots:
    void initTestCase()
    {
        // A named connection leaves the default connection untouched; the ":memory:" database
        // exists only inside this connection, so every query must be given db.
        db = QSqlDatabase::addDatabase("QSQLITE", "lite");
        db.setDatabaseName(":memory:");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("create table t (id integer, name text)"));
        // Exactly three rows, ids 1 to 3 with names n1 to n3; the row counts and positions
        // expected below depend on this.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(q.exec(QString("insert into t values (%1, 'n%1')").arg(i)));
    }

    void metaObject()
    {
        const QMetaObject &mo = QESqlQuery::staticMetaObject;
        QCOMPARE(mo.className(), "QESqlQuery");
        // The meta-object chain goes through QObject only; QSqlQuery, the other base, has no
        // meta-object.
        QCOMPARE(mo.superClass(), &QObject::staticMetaObject);
        // Subtracting the offset counts only the methods declared in QESqlQuery itself: three, and
        // the loop checks they are signals in the order beforeScroll, scrolled, beforeFinish.
        QCOMPARE(mo.methodCount() - mo.methodOffset(), 3);
        const char *sigs[] = {"beforeScroll()", "scrolled()", "beforeFinish()"};
        for (int i = 0; i < 3; ++i) {
            const QMetaMethod m = mo.method(mo.methodOffset() + i);
            QCOMPARE(m.methodSignature(), QByteArray(sigs[i]));
            QCOMPARE(m.methodType(), QMetaMethod::Signal);
            QCOMPARE(m.parameterCount(), 0);
        }
        // No properties, class infos or enumerators of its own are added, only the inherited ones.
        QCOMPARE(mo.propertyCount(), mo.propertyOffset());
        QCOMPARE(mo.classInfoCount(), 0);
        QCOMPARE(mo.enumeratorCount(), mo.enumeratorOffset());
    }

    void casts()
    {
        // The parent comes first, then the database connection.
        QESqlQuery q(nullptr, db);
        QObject *o = &q;
        QCOMPARE(qobject_cast<QESqlQuery *>(o), &q);
        QVERIFY(o->inherits("QESqlQuery"));
        QVERIFY(o->inherits("QObject"));
        QVERIFY(!o->inherits("QSqlDatabase"));
        QCOMPARE(o->metaObject()->className(), "QESqlQuery");
        QCOMPARE(q.qt_metacast("QESqlQuery"), static_cast<void *>(&q));
        // static_cast moves the pointer to the QSqlQuery base subobject, so qt_metacast must
        // return that adjusted address, not the object's start.
        QCOMPARE(q.qt_metacast("QSqlQuery"), static_cast<void *>(static_cast<QSqlQuery *>(&q)));
        QVERIFY(q.qt_metacast("QSqlQuery") != static_cast<void *>(o)); // the second base, not the object
        QCOMPARE(q.qt_metacast("QObject"), static_cast<void *>(o));
        // A name the class does not derive from gives a null pointer.
        QCOMPARE(q.qt_metacast("QThread"), nullptr);
        QObject plain;
        QCOMPARE(qobject_cast<QESqlQuery *>(&plain), nullptr);
    }

    // Invoking a signal through the meta-object emits it.
    void invokeSignals()
    {
        QESqlQuery q(nullptr, db);
        Recorder r(q);
        // Same-thread invocation is direct, so each signal reaches the Recorder at once and the
        // letters keep the order of the calls.
        QVERIFY(QMetaObject::invokeMethod(&q, "scrolled"));
        QVERIFY(QMetaObject::invokeMethod(&q, "beforeFinish"));
        QVERIFY(QMetaObject::invokeMethod(&q, "beforeScroll"));
        QCOMPARE(r.take(), QString("S F B"));
        // An unknown method name makes invokeMethod return false.
        QVERIFY(!QMetaObject::invokeMethod(&q, "noSuchMethod"));
    }

    // One movement after another on one query over rows 1, 2, 3.
    void navigation_data()
    {
        QTest::addColumn<bool>("forwardOnly");
        QTest::addColumn<QString>("steps");   // operations separated by blanks
        QTest::addColumn<QString>("results"); // 1/0 per operation
        QTest::addColumn<QString>("events");  // per operation, separated by '|'
        QTest::addColumn<int>("at");          // position at the end

        // clang-format off
        QTest::newRow("next moves") << false << "next next" << "1 1" << "B S|B S" << 1;
        // Worked case: three nexts reach rows 0, 1 and 2; the fourth still announces "B" but
        // fails, so no "S" follows and the position is AfterLastRow.
        QTest::newRow("next past the last row") << false << "next next next next" << "1 1 1 0" << "B S|B S|B S|B" << int(QSql::AfterLastRow);
        QTest::newRow("first from before the first row") << false << "first" << "1" << "B S" << 0;
        // A move that leaves the position where it was still announces "B" and returns true, but
        // sends no "S"; the same holds for last, seek and seekrel0 below.
        QTest::newRow("first on the first row") << false << "first first" << "1 1" << "B S|B" << 0;
        QTest::newRow("last, then last again") << false << "last last" << "1 1" << "B S|B" << 2;
        QTest::newRow("previous") << false << "last previous" << "1 1" << "B S|B S" << 1;
        // previous from row 0 fails and leaves the query before the first row, with no "S".
        QTest::newRow("previous before the first row") << false << "first previous" << "1 0" << "B S|B" << int(QSql::BeforeFirstRow);
        QTest::newRow("seek to the same row") << false << "seek2 seek2" << "1 1" << "B S|B" << 2;
        QTest::newRow("seek relative zero") << false << "seek1 seekrel0" << "1 1" << "B S|B" << 1;
        QTest::newRow("seek relative") << false << "first seekrel2" << "1 1" << "B S|B S" << 2;
        // Seeking past the last row fails, sends no "S" and ends after the last row.
        QTest::newRow("seek out of range") << false << "seek7" << "0" << "B" << int(QSql::AfterLastRow);
        // nextResult on a SELECT announces "B" and fails, since a single statement has no further
        // result.
        QTest::newRow("nextResult on a SELECT") << false << "next nextResult" << "1 0" << "B S|B" << 0;
        // finish sends only "F"; the next that follows on the finished query sends nothing, which
        // the empty last segment stands for, and the at column is not checked because the query is
        // no longer active.
        QTest::newRow("finish") << false << "next finish next" << "1 - 0" << "B S|F|" << int(QSql::BeforeFirstRow);
        QTest::newRow("clear") << false << "next clear next" << "1 - 0" << "B S|F|" << int(QSql::BeforeFirstRow);
        // A forward-only query cannot go back to row 0 once it is on row 1: first fails after "B"
        // and the position stays 1.
        QTest::newRow("forward only: first after next fails") << true << "next next first" << "1 1 0" << "B S|B S|B" << 1;
        // clang-format on
    }
    void navigation()
    {
        QFETCH(bool, forwardOnly);
        QFETCH(QString, steps);
        QFETCH(QString, results);
        QFETCH(QString, events);
        QFETCH(int, at);

        QESqlQuery q(nullptr, db);
        // setForwardOnly is called before exec, the only point at which QSqlQuery lets it take
        // effect.
        q.setForwardOnly(forwardOnly);
        QVERIFY(q.exec("select id from t order by id"));
        // The Recorder is created after exec, so only the steps' own signals are recorded.
        Recorder r(q);
        const QStringList ops = steps.split(' ');
        const QStringList want = results.split(' ');
        // The three strings are split in parallel and must have one entry per step; split keeps
        // empty parts, so "B S|F|" gives "B S", "F" and an empty entry for a silent step.
        const QStringList wantEvents = events.split('|');
        for (int i = 0; i < ops.size(); ++i) {
            const QString &op = ops[i];
            bool ok = false;
            // seekrel must be tested before seek because "seekrel2" also starts with "seek";
            // mid(7) and mid(4) take the digits after each prefix, so "seek7" seeks row 7 and
            // "seekrel2" moves two rows on.
            if (op == "next")
                ok = q.next();
            else if (op == "previous")
                ok = q.previous();
            else if (op == "first")
                ok = q.first();
            else if (op == "last")
                ok = q.last();
            else if (op == "nextResult")
                ok = q.nextResult();
            else if (op == "finish")
                q.finish();
            else if (op == "clear")
                q.clear();
            else if (op.startsWith("seekrel"))
                ok = q.seek(op.mid(7).toInt(), true);
            else if (op.startsWith("seek"))
                ok = q.seek(op.mid(4).toInt());
            else
                QFAIL(qPrintable("unknown step " + op));
            // "-" marks a step with no return value (finish, clear), whose ok is not checked.
            if (want[i] != "-")
                QCOMPARE(ok, want[i] == "1");
            QCOMPARE(r.take(), wantEvents[i]);
        }
        // The end position is compared only while the query is active, which finish and clear end.
        if (q.isActive())
            QCOMPARE(q.at(), at);
    }

    // An inactive query moves nowhere and says nothing, except beforeFinish.
    void inactiveQuery()
    {
        QESqlQuery q(nullptr, db);
        Recorder r(q);
        QVERIFY(!q.next());
        QVERIFY(!q.previous());
        QVERIFY(!q.first());
        QVERIFY(!q.last());
        QVERIFY(!q.seek(0));
        QVERIFY(!q.nextResult());
        // None of the six movements on a query never executed announces anything.
        QCOMPARE(r.take(), QString());
        q.finish();
        q.clear();
        // finish and clear each send beforeFinish even on an inactive query.
        QCOMPARE(r.take(), QString("F F"));
        // A prepared, not executed SELECT is inactive too.
        QVERIFY(q.prepare("select id from t"));
        QVERIFY(!q.next());
        QCOMPARE(r.take(), QString());
    }

    // A statement that is not a SELECT: only nextResult announces a movement.
    void activeNonSelect()
    {
        QESqlQuery q(nullptr, db);
        // An UPDATE leaves the query active but not a SELECT.
        QVERIFY(q.exec("update t set name=name"));
        QVERIFY(q.isActive());
        QVERIFY(!q.isSelect());
        Recorder r(q);
        QVERIFY(!q.next());
        QVERIFY(!q.first());
        QVERIFY(!q.seek(0));
        // next, first and seek on a non-SELECT fail without a single signal.
        QCOMPARE(r.take(), QString());
        QVERIFY(!q.nextResult());
        // nextResult still announces "B" here, then fails.
        QCOMPARE(r.take(), QString("B"));
    }

    // Slots connected directly see the old row before a move and the new row after it.
    void slotsSeeOldAndNewRow()
    {
        QESqlQuery q(nullptr, db);
        QVERIFY(q.exec("select id from t order by id"));
        // The first move happens before connecting, so the first beforeScroll already sees row 1.
        QVERIFY(q.next());
        QVariantList before, after, atFinish;
        connect(&q, &QESqlQuery::beforeScroll, [&] { before << q.value(0); });
        connect(&q, &QESqlQuery::scrolled, [&] { after << q.value(0); });
        connect(&q, &QESqlQuery::beforeFinish, [&] { atFinish << q.value(0); });
        QVERIFY(q.next());
        QVERIFY(q.last());
        q.finish();
        // Worked trace: next goes from id 1 to 2 and last from 2 to 3, so before holds the old ids
        // 1, 2 and after the new ids 2, 3.
        QCOMPARE(before, QVariantList({1, 2}));
        QCOMPARE(after, QVariantList({2, 3}));
        // beforeFinish is sent while row 3 is still readable, before the result is released.
        QCOMPARE(atFinish, QVariantList({3}));
        QVERIFY(!q.isActive());
    }

    void signalSpies()
    {
        QESqlQuery q(nullptr, "select id from t", db); // executes at once, as QSqlQuery does
        QVERIFY(q.isActive());
        QSignalSpy before(&q, &QESqlQuery::beforeScroll);
        QSignalSpy after(&q, &QESqlQuery::scrolled);
        QSignalSpy fin(&q, &QESqlQuery::beforeFinish);
        // Three successful nexts and one failing one: four beforeScroll, three scrolled.
        while (q.next()) {
        }
        QCOMPARE(before.count(), 4);
        QCOMPARE(after.count(), 3);
        QCOMPARE(fin.count(), 0);
        q.finish();
        QCOMPARE(fin.count(), 1);
        // QSqlQuery's own methods emit nothing.
        QVERIFY(q.exec("select id from t"));
        // The qualified calls reach QSqlQuery's own methods, so neither the count of moves nor of
        // finishes changes.
        QVERIFY(q.QSqlQuery::next());
        q.QSqlQuery::finish();
        QCOMPARE(before.count(), 4);
        QCOMPARE(fin.count(), 1);
    }

    void constructors()
    {
        QObject owner;
        // QPointer follows each query, which the owner deletes when this test returns.
        QPointer<QESqlQuery> fromDb = new QESqlQuery(&owner, db);
        QCOMPARE(fromDb->parent(), &owner);
        QVERIFY(!fromDb->isActive());
        QPointer<QESqlQuery> fromText = new QESqlQuery(&owner, "select name from t where id=2", db);
        QVERIFY(fromText->isActive());
        QVERIFY(fromText->next());
        QCOMPARE(fromText->value(0).toString(), QString("n2"));
        // An empty statement is not executed, so the query stays inactive.
        QPointer<QESqlQuery> fromEmptyText = new QESqlQuery(&owner, QString(), db);
        QVERIFY(!fromEmptyText->isActive());
        // A query built on a fresh driver result has no statement until exec.
        QPointer<QESqlQuery> fromResult = new QESqlQuery(&owner, db.driver()->createResult());
        QVERIFY(fromResult->exec("select id from t"));
        QVERIFY(fromResult->last());
        QCOMPARE(fromResult->value(0).toInt(), 3);

        // A copy shares the result (and so the position), with a parent of its own and no
        // connections.
        QObject otherOwner;
        // The original's Recorder shows that moving the copy sends nothing through the original's
        // connections.
        Recorder r(*fromText);
        QESqlQuery *copy = new QESqlQuery(&otherOwner, *fromText);
        QCOMPARE(copy->parent(), &otherOwner);
        // Position 0 comes from the next called on fromText above, seen through the shared result.
        QCOMPARE(copy->at(), 0);
        QCOMPARE(copy->value(0).toString(), QString("n2"));
        QSignalSpy copyScrolled(copy, &QESqlQuery::scrolled);
        QVERIFY(copy->first());
        QCOMPARE(r.take(), QString());
        QCOMPARE(copyScrolled.count(), 0); // already on the first row
        delete copy;
        // Deleting the copy leaves the shared result active for the original.
        QVERIFY(fromText->isActive());

        // The four queries built with owner as parent; the copy had otherOwner and is already
        // deleted.
        QCOMPARE(owner.children().size(), 4);
    }

    // Deleting the owner deletes the queries; their destructors emit nothing.
    void ownedByParent()
    {
        auto *owner = new QObject;
        QPointer<QESqlQuery> q = new QESqlQuery(owner, "select id from t", db);
        int emitted = 0;
        connect(q.data(), &QESqlQuery::beforeFinish, [&] { ++emitted; });
        connect(q.data(), &QESqlQuery::beforeScroll, [&] { ++emitted; });
        // Deleting the owner deletes the child query, which QPointer then shows as null.
        delete owner;
        QVERIFY(q.isNull());
        QCOMPARE(emitted, 0);
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestESqlQuery)
#include "tst_esqlquery.moc"
