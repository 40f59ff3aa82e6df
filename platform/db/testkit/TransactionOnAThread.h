#pragma once

#include "platform/error/AppError.h"

#include <QString>
#include <functional>
#include <future>
#include <thread>

namespace quendle::db::testkit {

// Another program's transaction, run on a thread of its own. The work calls started() once its
// first statements have run (their rows locked, their changes not yet seen by others): the
// constructor returns then, or when the work has failed before it. The work then goes on to its end
// and returns what went wrong (empty: nothing); a refusal it raises is kept as its description. The
// object's end waits for the thread.
class TransactionOnAThread {
public:
    using Work = std::function<QString(const std::function<void()>& started)>;

    explicit TransactionOnAThread(Work work)
    {
        std::promise<void> started;
        std::future<void> ready = started.get_future();
        m_thread = std::thread([this, work = std::move(work), started = std::move(started)]() mutable {
            bool told = false;
            const auto tell = [&] {
                if (!told)
                    started.set_value();
                told = true;
            };
            try {
                m_failure = work(tell);
            } catch (const AppError& e) {
                m_failure = e.description();
            }
            tell();
        });
        ready.wait();
    }
    ~TransactionOnAThread() { finish(); }
    TransactionOnAThread(const TransactionOnAThread&) = delete;
    TransactionOnAThread& operator=(const TransactionOnAThread&) = delete;

    // Waits for its end: empty when the work ended as it should, else what went wrong.
    QString finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_failure;
    }

private:
    std::thread m_thread;
    QString m_failure;
};

} // namespace quendle::db::testkit
