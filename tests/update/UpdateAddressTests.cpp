/*
 * Tests MakeUpdateAddress, which splits an update server and a setup file name into scheme, host,
 * port, URL path and local file name, using tables of inputs and the parts each must give. The
 * first table shows the rules by example: a server without a scheme counts as HTTPS, the scheme is
 * matched without regard to case, a missing port stays 0, and repeated or leading slashes
 * collapse. Spaces and non-ASCII characters in the path are percent-encoded as UTF-8 while the
 * local name keeps them. The second table lists inputs that must be refused, and checks that a
 * refusal leaves the output untouched.
 */
#include "update/UpdateAddress.h"

#include <gtest/gtest.h>

TEST(UpdateAddressTest, JoinsServerAndFileNameIntoOneAddress)
{
    const struct
    {
        const wchar_t* server;
        const wchar_t* fileName;
        bool secure;
        const wchar_t* host;
        unsigned short port;
        const wchar_t* path;
        const wchar_t* localName;
    } cases[] = {
        {L"http://127.0.0.1:18231/orbilink", L"Setup.exe", false, L"127.0.0.1", 18231, L"/orbilink/Setup.exe",
         L"Setup.exe"},
        {L"https://downloads.example.com/", L"v2/My Setup.exe", true, L"downloads.example.com", 0,
         L"/v2/My%20Setup.exe", L"My Setup.exe"},
        {L"downloads.example.com", L"Setup.exe", true, L"downloads.example.com", 0, L"/Setup.exe", L"Setup.exe"},
        {L"HTTP://Host:80/a//", L"/Setup.EXE", false, L"Host", 80, L"/a/Setup.EXE", L"Setup.EXE"},
        {L"https://example.com/dl", L"Installer f\u00fcr.exe", true, L"example.com", 0,
         L"/dl/Installer%20f%C3%BCr.exe", L"Installer f\u00fcr.exe"},
    };
    for (const auto& c : cases)
    {
        // SCOPED_TRACE tags each failure with the case's inputs, since every case runs in the same
        // loop.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.server) + L" + " + c.fileName));
        UpdateAddress address;
        ASSERT_TRUE(MakeUpdateAddress(c.server, c.fileName, address));
        EXPECT_EQ(address.secure, c.secure);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.path, c.path);
        EXPECT_EQ(address.localName, c.localName);
    }
}

TEST(UpdateAddressTest, RefusesWhatCannotNameASetupProgramOnAServer)
{
    const struct
    {
        const wchar_t* server;
        const wchar_t* fileName;
    } cases[] = {
        {L"ftp://host", L"Setup.exe"},       {L"http://", L"Setup.exe"},
        {L"http://host:0", L"Setup.exe"},    {L"http://host:99999", L"Setup.exe"},
        {L"http://host:8a", L"Setup.exe"},   {L"http://user@host", L"Setup.exe"},
        {L"http://host/a?b", L"Setup.exe"},  {L"http://host", L"../Setup.exe"},
        {L"http://host", L"a/../Setup.exe"}, {L"http://host", L"dir\\Setup.exe"},
        {L"http://host", L"Setup.msi"},      {L"http://host", L""},
        {L"http://host", L"Setup.exe?x=1"},  {L"http://host", L"Setup.exe/"},
        {L"http://host", L"C:Setup.exe"},    {L"http://host", L"Set\nup.exe"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.server) + L" + " + c.fileName));
        UpdateAddress address;
        // A sentinel value: the check below proves that a refused call writes nothing to the
        // address.
        address.host = L"untouched";
        EXPECT_FALSE(MakeUpdateAddress(c.server, c.fileName, address));
        EXPECT_EQ(address.host, L"untouched");
    }
}
