#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace quendle::core {

// The functions the main window offers to scripts, under the object name "Functions" with its
// members global (a script may write Functions.Soundex(x) or Soundex(x)). It holds no state of
// its own; the Soundex code comes from the function given (the string library's GetSoundex).
class ScriptFunctionInterface {
public:
    using SoundexFunction = std::function<QString(const QString&)>;

    static constexpr char16_t kObjectName[] = u"Functions";

    explicit ScriptFunctionInterface(SoundexFunction soundex);

    // The Soundex code of the text, unchanged. Failures of the string library reach the caller.
    QString Soundex(const QString& text) const;

    // A member as a script host registers it: its name, its number of arguments and a call
    // taking the arguments as texts.
    struct Member {
        QString name;
        int arity;
        std::function<QString(const QStringList&)> call;
    };
    std::vector<Member> members() const;

private:
    SoundexFunction m_soundex;
};

} // namespace quendle::core
