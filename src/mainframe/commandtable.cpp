/*
 * Holds the main frame's fixed command data: each command's bilingual text and key list, the menu
 * bar as titled menus of ids, and the toolbar's button order. Each table is built by a local
 * function on the first call to its accessor and kept in a function-local static, so the
 * references returned stay valid for the rest of the run. Menus and toolbar name commands by id
 * only. FindCommand resolves an id to its text with a linear search of the command list.
 */
#include "mainframe/commandtable.h"

#include "mainframe/commandids.h"

#include <algorithm>

namespace
{

BilingualText T(const char* zh, const char* en)
{
    // Both literals are read as UTF-8, so this source must stay UTF-8 for the Chinese texts to
    // decode.
    return {QString::fromUtf8(zh), QString::fromUtf8(en)};
}

std::vector<CommandText> BuildCommands()
{
    // One shared empty key list for every command without keys.
    const QStringList none;
    // Each entry fills CommandText in member order: id, text, keys, then accelOnly and toolbarMenu
    // when given. FindCommand returns the first entry with an id, so a second entry for the same
    // id would never be found.
    return {
        {ID_FILE_NEW, T("&新建dat数据文件", "&New dat data file"), {QStringLiteral("Ctrl+N")}},
        {ID_FILE_OPEN, T("&打开dat数据文件...", "&Open dat data file..."), {QStringLiteral("Ctrl+O")}},
        {ID_FILE_PRINT_PREVIEW, T("打印...", "Print..."), none},
        {ID_FILE_PRINT_SETUP, T("&打印设置...", "Print Set&up..."), none},
        {ID_GAMMA_PRINT_SET, T("&伽马打印设置", "&Gamma print settings"), none},
        {ID_FILE_MRU_FILE1, T("Recent File", "Recent File"), none},
        {ID_APP_EXIT, T("&退出", "E&xit"), none},
        {ID_CONNECT, T("开始连接", "Start to connect"), {QStringLiteral("Ctrl+C")}},
        {ID_PORT_SELECT, T("&端口选择...", "&Port selection..."), none},
        {ID_SAMPLING, T("采样", "Sampling"), none},
        {ID_SYSTEM_SET, T("系统设置", "System settings"), none},
        {ID_WORK_SET, T("工作设置", "Work settings"), none},
        {ID_PRESSURE_CALIB, T("&标定压力传感器", "&Calibrate pressure sensor"), none},
        {ID_STICK_SLIP, T("&蹩钻解码", "&Stick-slip decoding"), none},
        {ID_VIEW_DIAL, T("定向度盘", "Orientation dial"), none},
        {ID_VIEW_GAMMA, T("伽马数据", "Gamma data"), none},
        {ID_DEPTH_CONTROL, T("井深控制", "Depth control"), none},
        // Each language keeps its own name in both languages, so it can be found from the other one.
        {ID_LANGUAGE_CHINESE, T("中文", "中文"), none},
        {ID_LANGUAGE_ENGLISH, T("English", "English"), none},
        {ID_VIEW_STATUS_BAR, T("状态栏", "&Status Bar"), none},
        {ID_PROBE_INFO, T("&读取探管信息", "&Read probe information"), none},
        {ID_PROBE_MODE, T("&定向探管模式设定", "Directional probe &mode settings"), none},
        {ID_HISTORY_DATA, T("&历史数据管理", "&History data management"), none},
        {ID_PROBE_CLOCK, T("&校准探管时间", "Calibrate probe &time"), none},
        {ID_DISPLAY_SET, T("&司显设置", "&Driller's display settings"), none},
        {ID_DISPLAY_MESSAGE, T("&发送消息", "Send &message"), none},
        {ID_PULSE_TEST, T("&探管脉冲测试", "Probe &pulse test"), none},
        {ID_REAL_TIME_TEST, T("&探管实时测试", "Probe r&eal-time test"), none},
        {ID_FLOW_TEST, T("&流量开关测试", "&Flow switch test"), none},
        {ID_COMM_TEST, T("通讯测试", "Communication test"), none},
        {ID_VIEW_DECODE_RECORD, T("查看数据记录", "View data records"), none},
        {ID_RECORD_WAVE, T("&记录波形", "&Record wave"), none},
        {ID_REPLAY_WAVE, T("&重放波形", "Re&play wave"), none},
        {ID_PAUSE_WAVE, T("&暂停波形", "P&ause wave"), none},
        {ID_STOP_WAVE, T("&停止波形", "&Stop wave"), none},
        {ID_GAMMA_SETUP, T("设置...", "Settings..."), none},
        {ID_GAMMA_DRAW_SET, T("绘图设置...", "Plot settings..."), none},
        {ID_GAMMA_INFO, T("&读取伽马探管信息", "Read &gamma probe information"), none},
        {ID_GAMMA_HISTORY, T("&伽马历史数据管理", "Gamma &history data management"), none},
        {ID_GAMMA_CALIBRATION, T("伽马标定...", "Gamma &calibration..."), none},
        {ID_HELP_FINDER, T("帮助主题", "Help Topics"), none},
        {ID_APP_ABOUT, T("&关于Halvex...", "&About Halvex..."), none},
        {ID_TOOLBAR_CUSTOMIZE, T("&自定义...", "&Customize..."), none, false, true},
        // The platform's standard keys of the accelerator table.
        {ID_FILE_SAVE, T("保存", "Save"), {QStringLiteral("Ctrl+S")}, true},
        {ID_FILE_PRINT, T("打印", "Print"), {QStringLiteral("Ctrl+P")}, true},
        {ID_EDIT_UNDO, T("撤消", "Undo"), {QStringLiteral("Ctrl+Z"), QStringLiteral("Alt+Backspace")}, true},
        {ID_EDIT_CUT, T("剪切", "Cut"), {QStringLiteral("Ctrl+X"), QStringLiteral("Shift+Del")}, true},
        {ID_EDIT_COPY, T("复制", "Copy"), {QStringLiteral("Ctrl+Ins")}, true},
        {ID_EDIT_PASTE, T("粘贴", "Paste"), {QStringLiteral("Ctrl+V"), QStringLiteral("Shift+Ins")}, true},
        {ID_NEXT_PANE, T("下一窗格", "Next Pane"), {QStringLiteral("F6")}, true},
        {ID_PREV_PANE, T("上一窗格", "Previous Pane"), {QStringLiteral("Shift+F6")}, true},
    };
}

MenuEntry Item(unsigned id)
{
    // A command line: a nonzero id and no items, so IsSeparator is false.
    return {id, {}, {}};
}

MenuEntry Separator()
{
    // Id 0 with no items, the one shape IsSeparator accepts.
    return {};
}

std::vector<MenuLayout> BuildMenu()
{
    // Menus appear in this order, with their entries top to bottom. The language line is a
    // submenu: id 0 with two items, which IsSeparator therefore rejects.
    return {
        {T("文件(&F)", "&File"),
         {Item(ID_FILE_NEW), Item(ID_FILE_OPEN), Separator(), Item(ID_FILE_PRINT_PREVIEW),
          Item(ID_FILE_PRINT_SETUP), Item(ID_GAMMA_PRINT_SET), Separator(), Item(ID_FILE_MRU_FILE1),
          Separator(), Item(ID_APP_EXIT)}},
        {T("通讯(&C)", "&Communication"), {Item(ID_CONNECT), Item(ID_PORT_SELECT)}},
        {T("工作(&W)", "&Work"),
         {Item(ID_SAMPLING), Separator(), Item(ID_SYSTEM_SET), Item(ID_WORK_SET), Item(ID_PRESSURE_CALIB),
          Item(ID_STICK_SLIP)}},
        {T("视图(&V)", "&View"),
         {Item(ID_VIEW_DIAL),
          Item(ID_VIEW_GAMMA),
          Item(ID_DEPTH_CONTROL),
          Separator(),
          {0, T("语言设置", "Language"), {ID_LANGUAGE_CHINESE, ID_LANGUAGE_ENGLISH}},
          Item(ID_VIEW_STATUS_BAR)}},
        {T("仪器(&I)", "&Instruments"),
         {Item(ID_PROBE_INFO), Item(ID_PROBE_MODE), Item(ID_HISTORY_DATA), Item(ID_PROBE_CLOCK), Separator(),
          Item(ID_DISPLAY_SET), Item(ID_DISPLAY_MESSAGE), Separator(), Item(ID_PULSE_TEST),
          Item(ID_REAL_TIME_TEST), Item(ID_FLOW_TEST), Item(ID_COMM_TEST)}},
        {T("数据(&D)", "&Data"),
         {Item(ID_VIEW_DECODE_RECORD), Separator(), Item(ID_RECORD_WAVE), Item(ID_REPLAY_WAVE),
          Item(ID_PAUSE_WAVE), Item(ID_STOP_WAVE)}},
        {T("伽马(&G)", "&Gamma"),
         {Item(ID_GAMMA_SETUP), Item(ID_GAMMA_DRAW_SET), Item(ID_GAMMA_INFO), Item(ID_GAMMA_HISTORY),
          Item(ID_GAMMA_CALIBRATION)}},
        {T("帮助(&H)", "&Help"), {Item(ID_HELP_FINDER), Item(ID_APP_ABOUT)}},
    };
}

} // namespace

const std::vector<CommandText>& MainCommands()
{
    // Built on the first call only; the language guarantees one initialisation even when first
    // calls run at the same time.
    static const std::vector<CommandText> commands = BuildCommands();
    return commands;
}

const CommandText* FindCommand(unsigned id)
{
    const auto& commands = MainCommands();
    const auto it =
        std::find_if(commands.begin(), commands.end(), [id](const CommandText& c) { return c.id == id; });
    // The pointer leads into the static list and stays valid for the run. An id the list lacks,
    // such as 0, gives null; each call scans the whole list.
    return it == commands.end() ? nullptr : &*it;
}

const std::vector<MenuLayout>& MainMenu()
{
    // Built once, like the command list. Entries hold only ids, and their texts come from
    // MainCommands.
    static const std::vector<MenuLayout> menu = BuildMenu();
    return menu;
}

const std::array<unsigned, kToolbarButtons>& ToolbarCommands()
{
    // The array's size fixes the count: more than 21 ids would not compile, and fewer would leave
    // zero ids at the end. Buttons appear in this order.
    static const std::array<unsigned, kToolbarButtons> order{
        ID_FILE_NEW,    ID_FILE_OPEN,       ID_CONNECT,    ID_PROBE_MODE,  ID_SYSTEM_SET,
        ID_SAMPLING,    ID_REAL_TIME_TEST,  ID_PULSE_TEST, ID_WORK_SET,    ID_VIEW_DECODE_RECORD,
        ID_DISPLAY_SET, ID_DISPLAY_MESSAGE, ID_STICK_SLIP, ID_RECORD_WAVE, ID_STOP_WAVE,
        ID_PAUSE_WAVE,  ID_REPLAY_WAVE,     ID_VIEW_GAMMA, ID_VIEW_DIAL,   ID_DEPTH_CONTROL,
        ID_APP_ABOUT};
    return order;
}

BilingualText ToolbarTitle()
{
    // Same text in both languages, so switching language leaves the toolbar title unchanged.
    return T("Standard", "Standard");
}
