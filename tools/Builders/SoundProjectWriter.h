#pragma once
// Writes event project files (".fev") of the sound-event kit stand-in
// (Console/Kits/Sound/SoundProjectFormat.h), for tests and the demo disc.
// The writer writes what it is given, also bad values (unknown indices,
// duplicate ids, reversed ranges), so that tests can build bad files with
// it; the kit's reader checks everything. Indices refer to the vectors'
// order; SND_NO_PARENT (0xFFFFFFFF) marks the master category and top groups.

#include <cstdint>
#include <string>
#include <vector>

struct SoundProjectDesc
{
    struct Category
    {
        std::string name;
        uint32_t parent = 0xFFFFFFFFu;
    };
    struct Reverb
    {
        std::string name;
        int32_t room = -10000, roomHF = 0, reflections = -10000, reverb = -10000;
        float decayTime = 1.0f, decayHFRatio = 1.0f, reflectionsDelay = 0.007f, reverbDelay = 0.011f;
        float diffusion = 100.0f, density = 100.0f;
    };
    struct Group
    {
        std::string name;
        uint32_t parent = 0xFFFFFFFFu;
        uint32_t sampleBytes = 0;
    };
    struct Parameter
    {
        std::string name;
        float minimum = 0.0f, maximum = 1.0f;
    };
    struct Event
    {
        std::string name;
        uint32_t id = 0;
        uint32_t group = 0;
        uint32_t category = 0;
        bool is3D = true;
        bool linearRolloff = true;
        float minDistance = 1.0f, maxDistance = 20.0f;
        uint32_t wiiRemote = 0;
        float duration = 1.0f; // seconds; 0 = until stopped
        bool loop = false;
        uint32_t instanceLimit = 4;
        float volume = 1.0f, pitch = 0.0f;
        std::vector<Parameter> parameters;
    };

    std::string name = "ZAV_01";
    std::vector<Category> categories = {{"master", 0xFFFFFFFFu}};
    std::vector<Reverb> reverbs;
    std::vector<Group> groups;
    std::vector<Event> events;
    uint16_t version = 1; // other values only to test the reader

    // Helpers for fixtures: each returns the new record's index.
    uint32_t AddCategory(const std::string& categoryName, const std::string& parentName = "master");
    uint32_t AddGroup(const std::string& groupName, uint32_t parent = 0xFFFFFFFFu, uint32_t sampleBytes = 0);
    uint32_t AddEvent(const Event& event);
    uint32_t CategoryIndex(const std::string& categoryName) const; // 0xFFFFFFFF if none
};

std::vector<uint8_t> WriteSoundProject(const SoundProjectDesc& desc);
