#pragma once
// Message boxes of the running program: Chinese texts in a standard box
// captioned "HXMWD" with the buttons of their kind, English texts in
// myMessageBox (always OK and Cancel; OK is the yes of a question).
// The fixed notices show their own title and one OK button in both languages.
#include "base/messenger.h"

class QtMessenger final : public IMessenger {
public:
    bool Show(MessageKind kind, int language, const QString& text, const QString& caption) override;
};
