#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace quendle::ui {

// Opens the program's help at a context number, its contents or its search. No help content
// exists yet, so every request is only recorded (tests and a later viewer read them).
class HelpService {
public:
    enum class Kind { Context, Contents, Search };
    struct Request {
        Kind kind;
        int context;
        QString helpFile;
    };

    static void setHelpFile(const QString& path);
    static QString helpFile();

    static void open(int context);
    // A context of another help file than the program's (a component's own help).
    static void open(const QString& helpFile, int context);
    static void openContents();
    static void openSearch();

    // F1: a widget's help context; F1 opens the context of the focused widget or of its nearest
    // parent that has one (none: the contents). installHelpKey() makes F1 work program-wide.
    static void setHelpContext(QWidget* widget, int context);
    static int helpContext(const QWidget* widget);
    static void installHelpKey();

    static const std::vector<Request>& requests();
    static void clearRequests();
};

} // namespace quendle::ui
