// accessible_walk: reads the setup's windows from outside its process, as a
// screen reader does, through MSAA (AccessibleObjectFromWindow and the
// objects' own answers).
//
//   accessible_walk tree
//     One line per object of every visible setup window (the pages, and the
//     popups they own): depth, window class, role, name, value, states,
//     keyboard shortcut, description and place on the screen, tab-separated,
//     in window order;
//     a window's items (list rows) follow it one level deeper.
//   accessible_walk events SECONDS
//     Listens to the accessibility events of other processes for that long
//     and prints one line per event that a screen reader speaks from:
//     event, role, name, value, states.
//   accessible_walk do NAME
//     Carries out the default action of the first object named NAME (what
//     a screen reader's "click" does); exit code 0 when it was done.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const IID& AccessibleIid() { return __uuidof(IAccessible); }

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr,
                          nullptr);
    for (char& c : bytes)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return bytes;
}

VARIANT Child(long id)
{
    VARIANT child;
    ::VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), IAccessible* object, long id)
{
    BSTR text = nullptr;
    std::wstring result;
    if (SUCCEEDED((object->*get)(Child(id), &text)) && text)
        result.assign(text, ::SysStringLen(text));
    ::SysFreeString(text);
    return result;
}

long Number(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), IAccessible* object, long id)
{
    VARIANT value;
    ::VariantInit(&value);
    long number = -1;
    if (SUCCEEDED((object->*get)(Child(id), &value)) && value.vt == VT_I4)
        number = value.lVal;
    ::VariantClear(&value);
    return number;
}

std::wstring RoleText(long role)
{
    wchar_t text[128] = {};
    if (role < 0 || !::GetRoleTextW(static_cast<DWORD>(role), text, 128))
        return L"role " + std::to_wstring(role);
    return text;
}

// The state bits as words the tests compare.
std::string StateWords(long state)
{
    static const struct
    {
        long bit;
        const char* word;
    } kWords[] = {{STATE_SYSTEM_UNAVAILABLE, "unavailable"}, {STATE_SYSTEM_SELECTED, "selected"},
                  {STATE_SYSTEM_FOCUSED, "focused"},         {STATE_SYSTEM_CHECKED, "checked"},
                  {STATE_SYSTEM_READONLY, "readonly"},       {STATE_SYSTEM_INVISIBLE, "invisible"},
                  {STATE_SYSTEM_OFFSCREEN, "offscreen"},     {STATE_SYSTEM_FOCUSABLE, "focusable"},
                  {STATE_SYSTEM_SELECTABLE, "selectable"},   {STATE_SYSTEM_LINKED, "linked"},
                  {STATE_SYSTEM_HASPOPUP, "haspopup"}};
    std::string words;
    if (state < 0)
        return "?";
    for (const auto& word : kWords)
        if (state & word.bit)
            words += std::string(words.empty() ? "" : ",") + word.word;
    return words;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[128] = {};
    ::GetClassNameW(window, name, 128);
    return name;
}

// The object's place on the screen: "left,top,width,height".
std::string Place(IAccessible* object, long id)
{
    long left = 0, top = 0, width = 0, height = 0;
    if (FAILED(object->accLocation(&left, &top, &width, &height, Child(id))))
        return "?";
    return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," +
           std::to_string(height);
}

std::string Line(IAccessible* object, long id)
{
    return Utf8(RoleText(Number(&IAccessible::get_accRole, object, id))) + "\t" +
           Utf8(Text(&IAccessible::get_accName, object, id)) + "\t" +
           Utf8(Text(&IAccessible::get_accValue, object, id)) + "\t" +
           StateWords(Number(&IAccessible::get_accState, object, id)) + "\t" +
           Utf8(Text(&IAccessible::get_accKeyboardShortcut, object, id)) + "\t" +
           Utf8(Text(&IAccessible::get_accDescription, object, id)) + "\t" + Place(object, id);
}

IAccessible* ObjectOf(HWND window)
{
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), AccessibleIid(),
                                            reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

// The items of an object: the children that are not windows of their own.
std::vector<long> Items(IAccessible* object)
{
    long count = 0;
    std::vector<long> items;
    if (FAILED(object->get_accChildCount(&count)) || count <= 0)
        return items;
    std::vector<VARIANT> children(static_cast<size_t>(count));
    long obtained = 0;
    if (FAILED(::AccessibleChildren(object, 0, count, children.data(), &obtained)))
        return items;
    for (long i = 0; i < obtained; ++i)
    {
        if (children[static_cast<size_t>(i)].vt == VT_I4)
            items.push_back(children[static_cast<size_t>(i)].lVal);
        ::VariantClear(&children[static_cast<size_t>(i)]);
    }
    return items;
}

void Walk(HWND window, int depth)
{
    if (!::IsWindowVisible(window))
        return;
    if (IAccessible* object = ObjectOf(window))
    {
        std::printf("%d\t%s\t%s\n", depth, Utf8(ClassOf(window)).c_str(), Line(object, CHILDID_SELF).c_str());
        // Child windows come as their own lines below; an item is a child
        // that answers for itself through its window's object.
        for (long item : Items(object))
            if (Number(&IAccessible::get_accRole, object, item) >= 0)
                std::printf("%d\t%s\t%s\n", depth + 1, "item", Line(object, item).c_str());
        object->Release();
    }
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        Walk(child, depth + 1);
}

// The setup's own top-level windows: its pages and the popups they own.
bool IsSetupWindow(HWND window)
{
    if (!::IsWindowVisible(window))
        return false;
    if (ClassOf(window) == L"InstallerPage")
        return true;
    const HWND owner = ::GetWindow(window, GW_OWNER);
    return owner && ClassOf(owner) == L"InstallerPage" && ClassOf(window) != L"tooltips_class32";
}

BOOL CALLBACK CollectSetupWindow(HWND window, LPARAM list)
{
    if (IsSetupWindow(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> SetupWindows()
{
    std::vector<HWND> windows;
    ::EnumWindows(CollectSetupWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

int Tree()
{
    for (HWND window : SetupWindows())
        Walk(window, 0);
    return 0;
}

const char* EventName(DWORD event)
{
    switch (event)
    {
    case EVENT_OBJECT_FOCUS: return "focus";
    case EVENT_OBJECT_STATECHANGE: return "state";
    case EVENT_OBJECT_VALUECHANGE: return "value";
    case EVENT_OBJECT_NAMECHANGE: return "name";
    case EVENT_OBJECT_SELECTION: return "selection";
    case EVENT_SYSTEM_ALERT: return "alert";
    case EVENT_SYSTEM_DIALOGSTART: return "dialog";
    default: return nullptr;
    }
}

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD)
{
    const char* name = EventName(event);
    if (!name || !window)
        return;
    IAccessible* object = nullptr;
    VARIANT child;
    ::VariantInit(&child);
    if (FAILED(::AccessibleObjectFromEvent(window, static_cast<DWORD>(objectId), static_cast<DWORD>(childId),
                                           &object, &child)) ||
        !object)
        return;
    const long id = child.vt == VT_I4 ? child.lVal : CHILDID_SELF;
    std::printf("%s\t%s\t%s\n", name, Utf8(ClassOf(window)).c_str(), Line(object, id).c_str());
    std::fflush(stdout);
    object->Release();
    ::VariantClear(&child);
}

int Events(DWORD seconds)
{
    const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnEvent, 0, 0,
                                                 WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook)
    {
        std::fprintf(stderr, "accessible_walk: no event hook (%lu)\n", ::GetLastError());
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    const DWORD end = ::GetTickCount() + seconds * 1000;
    while (::GetTickCount() < end)
    {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
    }
    ::UnhookWinEvent(hook);
    return 0;
}

bool DoIn(HWND window, const std::wstring& name)
{
    if (!::IsWindowVisible(window))
        return false;
    if (IAccessible* object = ObjectOf(window))
    {
        const bool named = Text(&IAccessible::get_accName, object, CHILDID_SELF) == name;
        const bool done = named && SUCCEEDED(object->accDoDefaultAction(Child(CHILDID_SELF)));
        object->Release();
        if (named)
            return done;
    }
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (DoIn(child, name))
            return true;
    return false;
}

int Do(const std::wstring& name)
{
    for (HWND window : SetupWindows())
        if (DoIn(window, name))
            return 0;
    std::fprintf(stderr, "accessible_walk: nothing named \"%s\" could be done\n", Utf8(name).c_str());
    return 1;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    int code = 2;
    if (mode == L"tree")
        code = Tree();
    else if (mode == L"events" && argc > 2)
        code = Events(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    else if (mode == L"do" && argc > 2)
        code = Do(argv[2]);
    else
        std::fprintf(stderr, "usage: accessible_walk tree | events SECONDS | do NAME\n");
    std::fflush(stdout);
    ::CoUninitialize();
    return code;
}
