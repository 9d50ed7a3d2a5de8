#include "ui/speech/VoiceWorker.h"

#include <vector>

VoiceThread::VoiceThread(const QString& name, std::unique_ptr<VoiceWorker> worker)
    : thread_(new QThread),
      worker_(worker.release())
{
    thread_->setObjectName(name);
    worker_->moveToThread(thread_);
    // Freed on its own thread once the thread's loop has ended.
    QObject::connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

VoiceThread::~VoiceThread()
{
    thread_->quit();
    if (thread_->wait(static_cast<unsigned long>(kShutdownLimit.count()))) {
        delete thread_;
        return;
    }
    // The worker is stuck in a call that does not return (a speech service
    // that hangs). Destroying a running QThread aborts the process, and
    // freeing the worker under it would crash it: both are left to the end
    // of the process, still reachable from here.
    static auto* abandoned = new std::vector<QThread*>;
    abandoned->push_back(thread_);
}

void VoiceThread::post(std::function<void(VoiceWorker&)> call)
{
    VoiceWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_, [worker, call = std::move(call)] { call(*worker); }, Qt::QueuedConnection);
}
