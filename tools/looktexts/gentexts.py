#!/usr/bin/env python3
"""Writes MMI/look/lk8texttab.cpp: the text and soft-key tables by language.

Texts not named below read "Text NNNN" in English and "文本NNNN" in Chinese.
Run from the top of the tree: tools/looktexts/gentexts.py > MMI/look/lk8texttab.cpp
"""

ENGLISH_COUNT = 3570
CHINESE_COUNT = 3568

# number: (English, Chinese)
TEXTS = {
    0: ("", ""),
    1: ("Failure state", "故障状态"),
    5: ("IMEI:", "IMEI:"),
    20: ("112", "112"),
    22: ("Attempt left", "剩余次数"),
    23: ("Attempts left", "剩余次数"),
    35: ("Gen Defense", "系统保护"),
    98: ("Emergency call", "紧急呼叫"),
    186: ("Connecting", "正在连接"),
    214: ("List full", "列表已满"),
    240: ("All", "全部"),
    253: ("New CB", "新广播"),
    266: ("FDN enabled", "固定拨号已启用"),
    322: ("SIM", "SIM卡"),
    323: ("Phone", "手机"),
    329: ("Sure to delete?", "确定删除?"),
    341: ("Empty", "空"),
    342: ("No name", "无姓名"),
    386: ("Overwrite?", "覆盖?"),
    387: ("Location", "位置"),
    528: ("On", "开"),
    529: ("Off", "关"),
    575: ("SYM", "符号"),
    675: ("Unknown Error", "未知错误"),
    680: ("Missed call", "未接来电"),
    681: ("Missed calls", "未接来电"),
    721: ("Charging", "正在充电"),
    722: ("Fully Charged", "充电完成"),
    723: ("Paused by Temperature", "温度异常暂停"),
    724: ("Recharge battery", "请充电"),
    733: ("Searching", "正在搜索"),
    736: ("Limited service", "有限服务"),
    787: ("One-time alarm", "单次闹钟"),
    804: ("Answer", "接听"),
    805: ("Syntax error", "语法错误"),
    806: ("Out of range", "超出范围"),
    808: ("Information", "信息"),
    809: ("Error", "错误"),
    811: ("Confirm", "确认"),
    861: ("DD/MM/YYYY", "日/月/年"),
    870: ("From", "发件人"),
    917: ("Invalid time", "时间无效"),
    923: ("Morning call", "叫醒"),
    927: ("Off", "关"),
    975: ("HH:MM", "时:分"),
    977: ("Snooze", "再响"),
    1070: ("Ring volume", "铃声音量"),
    1215: ("Text language", "显示语言"),
    1484: ("Voice Mail", "语音信箱"),
    1514: ("Delivered", "已送达"),
    1515: ("Pending", "等待中"),
    1516: ("Failed", "失败"),
    1646: ("Sending", "正在发送"),
    1775: ("Line 2", "线路2"),
    1827: ("Requesting....", "正在请求...."),
    1828: ("String too long", "字符串太长"),
    1867: ("CCBS", "遇忙回叫"),
    1873: ("Request Failed", "请求失败"),
    1912: ("No number", "无号码"),
    1914: ("Phonebook", "电话簿"),
    1915: ("Voice Server", "语音服务"),
    1923: ("SIM Services", "SIM卡服务"),
    1930: ("Confirm call?", "确认呼叫?"),
    1933: ("Sending", "正在发送"),
    1936: ("Valid Length:", "有效长度:"),
    1939: ("SIM busy", "SIM卡忙"),
    1982: ("Empty", "空"),
    2185: ("Empty", "空"),
    2200: ("Seconds", "秒"),
    2208: ("n Sec", "n 秒"),
    2329: ("No name", "无姓名"),
    2357: ("Already Exist", "已存在"),
    2409: ("Retrieving...", "正在接收..."),
    2465: ("Answer failed", "接听失败"),
    2475: ("Not allowed", "不允许"),
    2843: ("Memory full", "存储器已满"),
    2844: ("Phone\nmemory full", "手机\n存储器已满"),
    2862: ("Max", "最大"),
    2872: ("Not allowed", "不允许"),
    2912: ("Not allowed", "不允许"),
    3150: ("Silent all", "全部静音"),
    3433: ("Unknown", "未知"),
    3455: ("China Mobile", "中国移动"),
    3456: ("China Unicom", "中国联通"),
    3457: ("SmarTone HK", "数码通"),
    3458: ("CTM", "澳门电讯"),
    3459: ("3 Macau", "和记电话"),
    3460: ("SmarTone Macau", "数码通澳门"),
    3461: ("New World", "新世界"),
    3462: ("CMCC HK", "中国移动香港"),
    3463: ("3 HK", "和记3"),
    3464: ("Welcome!!", "欢迎!!"),
    3568: ("LCD Contrast", None),
    3569: ("Battery info.", None),
}

SOFTKEYS = [
    "", "Reset", "End", "", "Hold", "Options", "Reject", "Accept", "End", "Swap",
    "Retrieve", "Exit", "Save", "Select", "Back", "", "CB", "OK", "Exit", "Delete",
    "Select", "Next", "Previous", "OK", "Yes", "No", "Exit", "Dial", "Select", "OK",
    "Call", "Exit", "Save", "Reflash", "Spell", "Call", "Exit", "End", "Options", "OK",
    "SOS", "Menu", "Menu      ", "Phonebook", "Exit", "Select", "Unlock", "", "Options", "Missed",
    "Message", "Next", "Dial", "Delete all", "OK", "Exit", "Move", "Delete", "Add", "Register",
    "Select", "", "Yes", "No", "Phonebook", "Select", "Equal", "Save", "Exit", "Set",
    "Start", "Stop", "OK", "Exit", "OK", "SOS", "Yes", "No", "Exit", "OK",
    "Select", "Yes", "No", "OK", "Exit", "Save", "Select", "Retry", "Back", "Phonebook",
    "Add", "Paste", "Left", "Right", "Connect", "Options", "Exit", "SIM", "Phone", "Save",
    "Select", "OK", "No", "Exit", "Options", "", "Cancel", "OK", "Stop", "Delete",
    "Next", "Continue", "Split", "Exit", "OK", "Exit", "Options", "", "Activate", "Deactivate",
    "Change", "Remove", "Reply", "", "Cancel", "Yes", "No", "Dial", "Exit", "EXIT",
    "OK", "NEXT", "Yes", "Cancel", "Play", "Skip", "Save", "Yes", "Cancel", "No",
    "Replay", "Cancel", "View", "Select", "Select", "OK", "Exit", "Change", "Back", "Edit",
    "Send", "Add", "Options", "Cancel", "", "Yes", "No", "Phonebook", "Replay", "Retry",
    "Save", "Delete", "Install", "Quit", "Launch", "Info", "Delete", "Back", "Cancel", "Exit",
    "Yes", "No", "Opt.",
] + [str(n) for n in range(1, 11)] + ["Spk. on", "Spk. off", "IM", "Opt.", "   Contacts"]

CHINESE_SOFTKEYS = {
    "": "", "Reset": "重置", "End": "结束", "Hold": "保持", "Options": "选项", "Reject": "拒绝",
    "Accept": "接受", "Swap": "切换", "Retrieve": "恢复", "Exit": "退出", "Save": "保存",
    "Select": "选择", "Back": "返回", "CB": "广播", "OK": "确定", "Delete": "删除", "Next": "下一个",
    "Previous": "上一个", "Yes": "是", "No": "否", "Dial": "拨号", "Call": "呼叫", "Reflash": "刷新",
    "Spell": "拼写", "SOS": "求救", "Menu": "菜单", "Menu      ": "菜单      ", "Phonebook": "电话簿",
    "Unlock": "解锁", "Missed": "未接", "Message": "短信", "Delete all": "全部删除", "Move": "移动",
    "Add": "添加", "Register": "登记", "Equal": "等于", "Set": "设置", "Start": "开始", "Stop": "停止",
    "Retry": "重试", "Paste": "粘贴", "Left": "左", "Right": "右", "Connect": "连接", "SIM": "SIM卡",
    "Phone": "手机", "Cancel": "取消", "Continue": "继续", "Split": "分离", "Activate": "激活",
    "Deactivate": "取消激活", "Change": "更改", "Remove": "移除", "Reply": "回复", "EXIT": "退出",
    "NEXT": "下一个", "Play": "播放", "Skip": "跳过", "Replay": "重播", "View": "查看", "Edit": "编辑",
    "Send": "发送", "Install": "安装", "Quit": "放弃", "Launch": "启动", "Info": "信息", "Opt.": "选项",
    "Spk. on": "免提开", "Spk. off": "免提关", "IM": "即时消息", "   Contacts": "   联系人",
}


def c_string(text):
    out = []
    for b in text.encode("utf-8"):
        if b == 0x22 or b == 0x5C:
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\x%02X\"\"" % b)
    return '"' + "".join(out) + '"'


def main():
    assert len(SOFTKEYS) == 188
    print("// Generated by tools/looktexts/gentexts.py: do not edit.")
    print('#include "lk8text.h"')
    print()
    print("const char* const English_Texts[LK_NB_ENGLISH_TEXTS] = {")
    for n in range(ENGLISH_COUNT):
        text = TEXTS[n][0] if n in TEXTS else "Text %04d" % n
        print("    %s," % c_string(text))
    print("};")
    print()
    print("const char* const Chinese_S_Texts[LK_NB_CHINESE_TEXTS] = {")
    for n in range(CHINESE_COUNT):
        text = TEXTS[n][1] if n in TEXTS else "文本%04d" % n
        print("    %s," % c_string(text))
    print("};")
    print()
    print("const char* const EnglishSoftKeys[LK_NB_SOFTKEYS] = {")
    for label in SOFTKEYS:
        print("    %s," % c_string(label))
    print("};")
    print()
    print("const char* const Soft_Chinese_S_Texts[LK_NB_SOFTKEYS] = {")
    for label in SOFTKEYS:
        text = CHINESE_SOFTKEYS.get(label, label)
        print("    %s," % c_string(text))
    print("};")


if __name__ == "__main__":
    main()
