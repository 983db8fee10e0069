#pragma once
// Room for an OS record (a mutex or a thread handle) inside an engine object,
// so that engine headers need not include the console's headers. The console
// code checks that its record fits.

struct OSHandleStorage
{
    alignas(void*) unsigned char bytes[3 * sizeof(void*)] = {};
};
