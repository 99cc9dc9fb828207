// What the program does when an exception escapes or `std::terminate` is
// called: says what it can on the standard error and aborts, as the
// runtime's own handler does. The runtime's handler also names the
// exception's type, for which it links a C++ name demangler of about 45 KB
// into every setup file; defining the handler here keeps that out.
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace __gnu_cxx
{
void __verbose_terminate_handler()
{
    if (const std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "terminate called after an exception: %s\n", error.what());
        }
        catch (...)
        {
            std::fputs("terminate called after an exception\n", stderr);
        }
    }
    else
    {
        std::fputs("terminate called without an active exception\n", stderr);
    }
    std::abort();
}
} // namespace __gnu_cxx
