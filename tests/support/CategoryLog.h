#pragma once
// The messages written on one logging category while a CategoryLog lives.

#include <string>

#include <QLoggingCategory>
#include <QStringList>

// The lines written on a logging category while it lives.
class CategoryLog {
public:
    explicit CategoryLog(const char* category) : m_category(category) {
        Current() = this;
        m_previous = qInstallMessageHandler(&CategoryLog::Handle);
    }
    ~CategoryLog() {
        qInstallMessageHandler(m_previous);
        Current() = nullptr;
    }
    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;
    const QStringList& Lines() const { return m_lines; }

private:
    static CategoryLog*& Current() {
        static CategoryLog* current = nullptr;
        return current;
    }
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (CategoryLog* log = Current(); log && context.category && log->m_category == context.category)
            log->m_lines << message;
    }
    std::string m_category;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
