/*
 * Gives each of the setup's own windows an IAccessible, built afresh for each WM_GETOBJECT. Answer
 * pairs the window handle with the system's standard object. Name, role, state, value,
 * description, shortcut and default action come from the CWindow bound to the handle, looked up
 * and described again at every call. Parent, focus elsewhere, navigation, hit-testing and child
 * windows go to the standard object. Child id 0 is the window and 1 up to AccessibleItemCount are
 * its items; any other id is refused.
 */
#include "window/AccessibleObject.h"

#include "window/AccessibleFacts.h"
#include "window/Window.h"

#include <oleacc.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// The interface's identifier, spelled here: the import library's data symbol
// is not a GUID once the program links statically.
const IID& AccessibleIid() { return __uuidof(IAccessible); }

// Empty text gives S_FALSE with a null string, meaning there is nothing to say. The length is
// passed, so the string is copied without a scan for a terminator, and a failed allocation comes
// back as E_OUTOFMEMORY.
HRESULT ReturnText(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (text.empty())
        return S_FALSE;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Reference-counted by hand: the count starts at 1 for its creator and the object deletes itself
// at 0. A client may therefore hold it after the window is gone, and then every window-dependent
// call answers RPC_E_DISCONNECTED.
class CAccessibleObject final : public IAccessible
{
public:
    CAccessibleObject(HWND window, IAccessible* standard) : m_window(window), m_standard(standard) {}
    // Holds the single reference that CreateStdAccessibleObject handed back.
    ~CAccessibleObject()
    {
        if (m_standard)
            m_standard->Release();
    }
    CAccessibleObject(const CAccessibleObject&) = delete;
    CAccessibleObject& operator=(const CAccessibleObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IAccessible derives from IDispatch, which derives from IUnknown, so one pointer answers
        // all three identifiers.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == AccessibleIid())
        {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = ::InterlockedDecrement(&m_references);
        // The result of the decrement is returned rather than the member, which no longer exists
        // once the object has deleted itself.
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: assistive technology calls the interface directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        // No type information is offered, so the other IDispatch methods have nothing to answer.
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible: what the window says of itself or of an item.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return WithFacts(child, [&](const AccessibleFacts& facts) { return ReturnText(facts.name, name); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return WithFacts(child, [&](const AccessibleFacts& facts) { return ReturnText(facts.value, value); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        return WithFacts(child,
                         [&](const AccessibleFacts& facts) { return ReturnText(facts.description, description); });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return WithFacts(child, [&](const AccessibleFacts& facts) { return ReturnText(facts.shortcut, shortcut); });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return WithFacts(child,
                         [&](const AccessibleFacts& facts) { return ReturnText(facts.defaultAction, action); });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return WithFacts(child, [&](const AccessibleFacts& facts) { return ReturnNumber(facts.role, role); });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return WithFacts(child, [&](const AccessibleFacts& facts) { return ReturnNumber(facts.state, state); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override { return ReturnText(std::wstring(), help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override
    {
        if (file)
            *file = nullptr;
        if (topic)
            *topic = 0;
        return S_FALSE;
    }

    // Items are simple elements of their window; child windows are the
    // standard object's to count and hand out.
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        const CWindow* owner = Owner();
        if (!owner)
            return RPC_E_DISCONNECTED;
        // A count of 0 falls through, so a window without items reports the child windows the
        // standard object sees, or none without one.
        if (const long items = owner->AccessibleItemCount())
        {
            *count = items;
            return S_OK;
        }
        return m_standard ? m_standard->get_accChildCount(count) : (*count = 0, S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        const CWindow* owner = Owner();
        if (!owner)
            return RPC_E_DISCONNECTED;
        // Items are simple elements with no object of their own: S_FALSE and a null object send
        // the client back to this object with the child id. With 3 items, child 2 gives S_FALSE
        // and child 4 gives E_INVALIDARG.
        if (owner->AccessibleItemCount() > 0)
        {
            long item = 0;
            return ItemOf(*owner, child, item) ? S_FALSE : E_INVALIDARG;
        }
        return m_standard ? m_standard->get_accChild(child, object) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        return m_standard ? m_standard->get_accParent(parent) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        if (!focus)
            return E_POINTER;
        ::VariantInit(focus);
        // Only the window itself is reported as focused, as CHILDID_SELF; when the focus is
        // elsewhere the standard object answers.
        if (::GetFocus() != m_window)
            return m_standard ? m_standard->get_accFocus(focus) : S_FALSE;
        focus->vt = VT_I4;
        focus->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        if (!selection)
            return E_POINTER;
        ::VariantInit(selection);
        const CWindow* owner = Owner();
        if (!owner)
            return RPC_E_DISCONNECTED;
        // The first item whose facts carry STATE_SYSTEM_SELECTED is the selection, and each item
        // is described afresh. When no item is selected, the variant stays empty with S_FALSE.
        for (long item = 1; item <= owner->AccessibleItemCount(); ++item)
            if (owner->Describe(item).state & STATE_SYSTEM_SELECTED)
            {
                selection->vt = VT_I4;
                selection->lVal = item;
                return S_OK;
            }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        return WithItem(child,
                        [&](CWindow& owner, long item) { return Locate(owner, item, left, top, width, height); });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return m_standard ? m_standard->accNavigate(direction, start, end) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
    {
        return m_standard ? m_standard->accHitTest(x, y, child) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return WithItem(child, [](CWindow& owner, long item) {
            return owner.DoDefaultAction(item) ? S_OK : DISP_E_MEMBERNOTFOUND;
        });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

private:
    // The item's place on the screen; the whole window's comes from the
    // standard object.
    HRESULT Locate(const CWindow& owner, long item, long* left, long* top, long* width, long* height) const
    {
        // Item 0, or an item whose rectangle is empty, is located as the whole window through the
        // standard object. Otherwise the client rectangle is mapped to the screen, where a
        // mirrored window swaps left and right; hence the minimum and the absolute width, so
        // mapped left 500 and right 400 give left 400 and width 100.
        RECT place = item ? owner.AccessibleItemRect(item) : RECT{};
        if (::IsRectEmpty(&place))
        {
            if (!m_standard)
                return S_FALSE;
            VARIANT self;
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            const HRESULT located = m_standard->accLocation(left, top, width, height, self);
            // A mirrored window's place may come measured from its right
            // edge, with a negative width; assistive technology expects the
            // left edge and a positive width.
            if (SUCCEEDED(located) && *width < 0)
            {
                *left += *width;
                *width = -*width;
            }
            return located;
        }
        ::MapWindowPoints(m_window, nullptr, reinterpret_cast<POINT*>(&place), 2);
        *left = std::min(place.left, place.right);
        *top = place.top;
        *width = std::abs(place.right - place.left);
        *height = place.bottom - place.top;
        return S_OK;
    }

    // The window object, while the window and its binding last.
    CWindow* Owner() const { return ::IsWindow(m_window) ? CWindow::Lookup(m_window) : nullptr; }

    // Only a VT_I4 from 0 to the item count, inclusive, is a child id. With 3 items, 0 to 3 pass,
    // while 4, -1 or a VT_EMPTY variant fail.
    static bool ItemOf(const CWindow& owner, const VARIANT& child, long& item)
    {
        if (child.vt != VT_I4 || child.lVal < 0 || child.lVal > owner.AccessibleItemCount())
            return false;
        item = child.lVal;
        return true;
    }

    // Answers for the window (item 0) or one of its items: disconnected once
    // the window is gone, an invalid argument for an item it does not have.
    template <typename Answer>
    HRESULT WithItem(const VARIANT& child, Answer answer) const
    {
        // Owner is null once the handle no longer names a window or no window object is bound to
        // it.
        CWindow* owner = Owner();
        if (!owner)
            return RPC_E_DISCONNECTED;
        long item = 0;
        if (!ItemOf(*owner, child, item))
            return E_INVALIDARG;
        return answer(*owner, item);
    }

    template <typename Answer>
    HRESULT WithFacts(const VARIANT& child, Answer answer) const
    {
        // Describe runs on every call, so each property reflects the window at the moment it is
        // asked.
        return WithItem(child, [&](const CWindow& owner, long item) { return answer(owner.Describe(item)); });
    }

    static HRESULT ReturnNumber(long number, VARIANT* out)
    {
        if (!out)
            return E_POINTER;
        ::VariantInit(out);
        out->vt = VT_I4;
        out->lVal = number;
        return S_OK;
    }

    LONG m_references = 1;
    HWND m_window;
    // Null when CreateStdAccessibleObject failed; every delegating method then answers S_FALSE, or
    // a count of 0.
    IAccessible* m_standard;
};
} // namespace

namespace Accessible
{
LRESULT Answer(HWND window, WPARAM wParam, LPARAM lParam)
{
    // Object ids such as OBJID_CLIENT are negative 32-bit values, so lParam is narrowed to LONG
    // before it is compared.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT)
        return 0;
    IAccessible* standard = nullptr;
    // On failure the window still answers for itself, with the delegated parts empty.
    if (FAILED(::CreateStdAccessibleObject(window, OBJID_CLIENT, AccessibleIid(), reinterpret_cast<void**>(&standard))))
        standard = nullptr;
    auto* object = new CAccessibleObject(window, standard);
    // LresultFromObject takes its own reference for the client, so releasing the creator's
    // reference right after leaves the object alive only as long as the client holds it. A
    // negative result is a failed HRESULT and is answered as 0.
    const LRESULT answer = ::LresultFromObject(AccessibleIid(), wParam, object);
    object->Release();
    return answer < 0 ? 0 : answer;
}

void Announce(HWND window, DWORD event, long item)
{
    // The event names the client object and the item's child id, the same ids the object accepts,
    // so a listener fetches the item's facts through it.
    if (window)
        ::NotifyWinEvent(event, window, OBJID_CLIENT, item);
}
} // namespace Accessible
