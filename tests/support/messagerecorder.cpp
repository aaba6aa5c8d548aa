/*
 * Routes the library's message hooks to recorder objects: each hook has its own global "current
 * recorder" pointer, and a static function installed in the hook forwards each message to it. The
 * constructor saves the hook's previous function and recorder, and the destructor restores both,
 * so nested recorders must end in reverse order of creation.
 */
#include "messagerecorder.h"

namespace {

MessageRecorder *g_general = nullptr;
MessageRecorder *g_sqlError = nullptr;

// Returns the global pointer slot itself, so the constructor and destructor can rebind it; a hook
// other than sqlErrorHook is asserted to be messageHook and shares g_general.
MessageRecorder *&currentFor(MessageFunc &hook)
{
    if (&hook == &sqlErrorHook)
        return g_sqlError;
    Q_ASSERT(&hook == &messageHook);
    return g_general;
}

} // namespace

// current must be bound before previousRecorder reads through it; this works because the members
// are declared in that order.
MessageRecorder::MessageRecorder(MessageFunc &hook, int answer)
    : hook(hook), previousHook(hook), current(currentFor(hook)), previousRecorder(current), answer(answer)
{
    current = this;
    hook = &hook == &sqlErrorHook ? recordSqlError : recordGeneral;
}

MessageRecorder::~MessageRecorder()
{
    hook = previousHook;
    current = previousRecorder;
}

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const Message &m : recorded)
        out << m.text;
    return out;
}

QStringList MessageRecorder::texts(int type) const
{
    QStringList out;
    for (const Message &m : recorded)
        if (m.type == type)
            out << m.text;
    return out;
}

// Only installed while a recorder for messageHook lives, so g_general is set whenever this runs.
int MessageRecorder::recordGeneral(QWidget *parent, QString text, int type, int buttons)
{
    return g_general->record(parent, text, type, buttons);
}

int MessageRecorder::recordSqlError(QWidget *parent, QString text, int type, int buttons)
{
    return g_sqlError->record(parent, text, type, buttons);
}

int MessageRecorder::record(QWidget *parent, const QString &text, int type, int buttons)
{
    recorded.append({parent, text, type, buttons});
    return answer;
}
