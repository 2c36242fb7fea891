#include "base/messages.h"

#include <QThread>

qintptr SendKoraMessage(QObject* target, unsigned msg, quintptr wParam, qintptr lParam)
{
    if (target == nullptr)
        return 0;
    if (target->thread() != QThread::currentThread()) {
        // A cross-thread send could deadlock against a joining user-interface
        // thread; the link goes through its bridge instead.
        qWarning("SendKoraMessage: message %u sent from a foreign thread was dropped", msg);
        return 0;
    }
    auto* handler = dynamic_cast<KoraMessageTarget*>(target);
    if (handler == nullptr || !handler->IsKoraTargetOpen())
        return 0;
    return handler->OnKoraMessage(msg, wParam, lParam);
}
