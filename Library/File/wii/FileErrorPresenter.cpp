#include "Library/File/wii/FileErrorPresenter.h"

#include <atomic>

namespace
{
// Read by the loader threads' disc checks.
std::atomic<FileErrorPresenter*> g_presenter{nullptr};
} // namespace

FileErrorPresenter* FileErrorPresenter::Get()
{
    return g_presenter.load();
}

void FileErrorPresenter::Set(FileErrorPresenter* presenter)
{
    g_presenter.store(presenter);
}
