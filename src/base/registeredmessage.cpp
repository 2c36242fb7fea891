/*
 * Maps message names to QEvent type numbers under one lock. Qt is asked for a new number only for
 * a name not seen before. The extended list control's messages are registered this way during
 * static initialisation.
 */
#include "base/registeredmessage.h"

#include <QEvent>
#include <map>
#include <mutex>
#include <string>

int RegisterMessageName(const char* name)
{
    // Function-local so that globals of other files may register during start.
    static std::mutex lock;
    static std::map<std::string, int> numbers;
    const std::lock_guard guard(lock);
    // A repeated name returns its first number, so two files that register the same name get the
    // same number.
    const auto found = numbers.find(name);
    if (found != numbers.end())
        return found->second;
    const int number = QEvent::registerEventType();
    numbers.emplace(name, number);
    return number;
}

const int WM_XCOMBOLIST_VK_RETURN = RegisterMessageName("WM_XCOMBOLIST_VK_RETURN");
const int WM_XCOMBOLIST_VK_ESCAPE = RegisterMessageName("WM_XCOMBOLIST_VK_ESCAPE");
const int WM_XCOMBOLIST_KEYDOWN = RegisterMessageName("WM_XCOMBOLIST_KEYDOWN");
const int WM_XCOMBOLIST_LBUTTONUP = RegisterMessageName("WM_XCOMBOLIST_LBUTTONUP");
const int WM_XLISTCTRL_COMBO_SELECTION = RegisterMessageName("WM_XLISTCTRL_COMBO_SELECTION");
const int WM_XLISTCTRL_CHECKBOX_CLICKED = RegisterMessageName("WM_XLISTCTRL_CHECKBOX_CLICKED");
