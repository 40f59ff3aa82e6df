#pragma once

#include <QByteArray>
#include <QFile>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>

namespace quendle::testsupport {

// The one printer of the report and print tests: a high-resolution printer writing a PDF file
// into a temporary folder of its own.
class PdfPrinter {
public:
    explicit PdfPrinter(const QString& fileName = QStringLiteral("printed.pdf"))
        : m_path(m_dir.filePath(fileName)), m_printer(QPrinter::HighResolution)
    {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(m_path);
    }

    QPrinter& printer() { return m_printer; }
    const QString& path() const { return m_path; }

    // The file written so far; empty when there is none.
    QByteArray bytes() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The pages of a PDF file.
    static int pageCount(const QByteArray& pdf)
    {
        return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/"));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QPrinter m_printer;
};

} // namespace quendle::testsupport
