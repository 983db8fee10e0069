#include "Library/File/DataFile.h"

#include "Library/Debug/Debug.h"
#include "Library/File/BufferedDecompressStream.h"

DataFile::DataFile(File* f, bool owns, bool inMem, unsigned off, unsigned compressedLength,
                   unsigned uncompressedLength, bool compressed, bool inflate)
    : file(f), asyncFile(dynamic_cast<IAsyncFile*>(f)), ownsFile(owns), isInMem(inMem),
      isCompressed(compressed), offset(off), compressedFileLength(compressedLength),
      uncompressedFileLength(uncompressedLength)
{
    if (inflate)
        decompStream = new BufferedDecompressStream(file, offset, compressedFileLength, uncompressedFileLength);
}

DataFile::~DataFile() { Close(); }

void DataFile::SetSourceName(const char* name)
{
    if (decompStream)
        decompStream->SetSourceName(name);
}

bool DataFile::Open(const char*, const char*) { return true; }

bool DataFile::Close()
{
    delete decompStream;
    decompStream = nullptr;
    if (ownsFile && file)
    {
        file->Close();
        delete file;
    }
    file = nullptr;
    asyncFile = nullptr;
    ownsFile = false;
    return true;
}

unsigned DataFile::InflatedPosition() const
{
    // The held byte has been produced but not yet delivered.
    return decompStream->GetPosition() - (hasHeldByte ? 1u : 0u);
}

unsigned DataFile::Read(void* dst, unsigned n)
{
    if (!file || n == 0)
        return 0;
    if (decompStream)
    {
        unsigned char* out = static_cast<unsigned char*>(dst);
        unsigned delivered = 0;
        if (hasHeldByte)
        {
            out[0] = heldByte;
            hasHeldByte = false;
            delivered = 1;
        }
        return delivered + decompStream->Read(out + delivered, n - delivered);
    }
    if (currentPos >= uncompressedFileLength)
        return 0;
    const unsigned start = currentPos;
    // Read all that was asked (whole units take the disc's direct path) and trim.
    file->Seek(offset + currentPos, SEEK_FROM_START);
    unsigned count = file->Read(dst, n);
    const unsigned rest = uncompressedFileLength - start;
    if (count > rest)
        count = rest;
    currentPos = start + count;
    return count;
}

bool DataFile::Eof()
{
    if (decompStream)
        return !hasHeldByte && (decompStream->GetPosition() >= uncompressedFileLength || decompStream->IsAtEnd());
    return currentPos >= compressedFileLength;
}

unsigned DataFile::Tell() { return decompStream ? InflatedPosition() : currentPos; }

void DataFile::Seek(unsigned off, int mode)
{
    if (!file)
        return;
    if (decompStream)
    {
        const unsigned current = InflatedPosition();
        unsigned long long target;
        switch (mode)
        {
        case SEEK_FROM_START: target = off; break;
        case SEEK_FROM_CURRENT: target = static_cast<unsigned long long>(current) + off; break;
        case SEEK_FROM_END: target = uncompressedFileLength; break; // the offset is not used
        default: return;
        }
        if (target > uncompressedFileLength)
            target = uncompressedFileLength;
        if (target == current)
            return;
        hasHeldByte = false;
        if (target > current)
        {
            decompStream->Skip(static_cast<unsigned>(target) - decompStream->GetPosition());
            return;
        }
        Warning("Seeking backwards in compressed file: slow\n");
        decompStream->Restart();
        decompStream->Skip(static_cast<unsigned>(target));
        return;
    }
    unsigned long long target;
    switch (mode)
    {
    case SEEK_FROM_START: target = off; break;
    case SEEK_FROM_CURRENT: target = static_cast<unsigned long long>(currentPos) + off; break;
    case SEEK_FROM_END: target = static_cast<unsigned long long>(compressedFileLength) + off; break;
    default: return;
    }
    // Kept inside the entry so that the file is never sent past it.
    currentPos = target > compressedFileLength ? compressedFileLength : static_cast<unsigned>(target);
    file->Seek(offset + currentPos, SEEK_FROM_START);
}

void DataFile::FinishLineEnd(char lineEnd)
{
    char next;
    if (Read(&next, 1) == 0)
        return;
    if ((next == '\n' || next == '\r') && next != lineEnd)
        return; // the second character of a CR LF or LF CR pair
    heldByte = static_cast<unsigned char>(next);
    hasHeldByte = true;
}

char* DataFile::GetString(char* buffer, int size)
{
    if (!decompStream)
        return File::GetString(buffer, size);
    if (!buffer || size <= 0)
        return nullptr;
    // An inflated entry cannot seek back: one byte at a time, and a byte after
    // a line end that is not its CR/LF partner is held for the next read.
    int i = 0;
    while (i < size - 1)
    {
        char c;
        if (Read(&c, 1) == 0)
            break;
        if (c == '\n' || c == '\r')
        {
            buffer[i] = 0;
            FinishLineEnd(c);
            return buffer;
        }
        buffer[i++] = c;
    }
    buffer[i] = 0;
    char c;
    if (i == size - 1 && Read(&c, 1) == 1)
    {
        // A line exactly as long as the room keeps its own line end.
        if (c == '\n' || c == '\r')
            FinishLineEnd(c);
        else
        {
            heldByte = static_cast<unsigned char>(c);
            hasHeldByte = true;
        }
    }
    return buffer;
}

bool DataFile::BeginRead(void* dst, unsigned n)
{
    if (!asyncFile || decompStream)
        return false;
    file->Seek(offset + currentPos, SEEK_FROM_START);
    return asyncFile->BeginRead(dst, n);
}

unsigned DataFile::EndRead()
{
    if (!asyncFile || decompStream)
        return 0;
    // The disc reports the count asked even past the end; the entry trims it.
    const unsigned start = currentPos;
    unsigned count = asyncFile->EndRead();
    const unsigned rest = compressedFileLength > start ? compressedFileLength - start : 0;
    if (count > rest)
        count = rest;
    currentPos = start + count;
    return count;
}

bool DataFile::IsFinished() { return asyncFile ? asyncFile->IsFinished() : true; }

unsigned DataFile::GetBytesRead() { return asyncFile ? asyncFile->GetBytesRead() : 0; }
