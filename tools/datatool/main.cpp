// datatool: builds and inspects game data archives and pack files.
//
//   datatool pack [options] OUT.dat DIR   every file below DIR, by its path relative to DIR
//       -z, --compress      store entries as zlib streams where that saves space
//       --prefix P          put P/ before every path (e.g. "data")
//       --stride N          entry record size (default: the smallest that fits)
//       --no-padding        no 32-byte padding of the data area (not for background opening)
//   datatool list ARCHIVE.dat             one line per entry: stored, length, flags, hash, path
//   datatool extract ARCHIVE.dat DIR      writes every entry, inflated, below DIR
//   datatool packfile IN OUT              writes IN as a pack file
//   datatool unpack IN.pak OUT            inflates a pack file
//   datatool seeds DIR                    writes every fuzz target's seed corpus to DIR/<target>
//   datatool pvs IN.txt OUT.pvs           writes a level's visibility file from its text form
//                                         (tools/Builders/PvsText.h); a bad line is reported as IN.txt:LINE
//   datatool shadow IN.txt OUT            writes a level's shadow-box file from its text form
//                                         (tools/Builders/ShadowText.h); a bad line is reported as IN.txt:LINE
//   datatool irradiance IN.txt OUT        writes a region's irradiance files OUT.pci and OUT.irv from
//                                         their text form (tools/Builders/IrradianceText.h)
//   datatool colbin IN.txt OUT.colbin     writes a level's collision file from its text form
//                                         (tools/Builders/ColbinWriter.h)
//   datatool level IN.txt OUTDIR          writes a level's geometry from the text form of its world
//                                         (tools/Builders/LevelGeometryText.h): OUTDIR/level.colbin,
//                                         OUTDIR/Meshes/<SECTOR>.gimg and OUTDIR/Meshes/gimgtimg.str
//   datatool timg IN.txt OUT.timg         writes a texture from its text form (tools/Builders/TimgText.h)
//   datatool soundproject IN.txt OUT.fev  writes an event project from its text form
//                                         (tools/Builders/SoundProjectText.h)
//   datatool classifier IN.txt OUT.lmc    writes a motion classifier from its text form
//                                         (tools/Builders/MotionClassifierText.h)
//   datatool tpl IN.txt OUT.tpl           writes a one-image texture file from its text form
//                                         (tools/Builders/TplText.h): the save banner and icon
//   datatool save FILE                    prints a profile save file: its header and every record's text
//   datatool anim IN.txt OUTDIR           writes an animated figure's models and clips as files of the
//                                         animation kit from their text form (tools/Builders/AnimationText.h)
//   datatool stream SECONDS OUT           writes a silent stand-in stream that the sound kit plays for
//                                         SECONDS (its length in bytes at the kit's rate)
//   datatool video IN.txt OUT.bik         writes a video of the video kit from its text form
//                                         (tools/Builders/VideoFileWriter.h)
//   datatool settings on|off DIR          writes settings.sav into the game's home folder of the flash
//                                         folder DIR (made as needed): the options as a first start
//                                         writes them, subtitles on or off

#include "Console/Kits/Sound/SoundKitHost.h"
#include "Console/NAND/NAND.h"
#include "tools/Builders/AnimationLibrarySeeds.h"
#include "tools/Builders/AnimationSeeds.h"
#include "tools/Builders/BossSeeds.h"
#include "tools/Builders/CameraCommandSeeds.h"
#include "tools/Builders/CommandSeeds.h"
#include "tools/Builders/ElementSeeds.h"
#include "tools/Builders/AnimationText.h"
#include "tools/Builders/ArchiveBuilder.h"
#include "tools/Builders/ArchiveReader.h"
#include "tools/Builders/ArchiveSeeds.h"
#include "tools/Builders/ColbinWriter.h"
#include "tools/Builders/GimgSeeds.h"
#include "tools/Builders/HostSeeds.h"
#include "tools/Builders/IrradianceSeeds.h"
#include "tools/Builders/IrradianceText.h"
#include "tools/Builders/IrradianceWriter.h"
#include "tools/Builders/LevelGeometryText.h"
#include "tools/Builders/MotionClassifierText.h"
#include "tools/Builders/ImageSeeds.h"
#include "tools/Builders/MenuSeeds.h"
#include "tools/Builders/MonologueSeeds.h"
#include "tools/Builders/PlayerSaveSeeds.h"
#include "tools/Builders/PvsSeeds.h"
#include "tools/Builders/PvsText.h"
#include "tools/Builders/PvsWriter.h"
#include "tools/Builders/SaveFileWriter.h"
#include "tools/Builders/SettingsSeeds.h"
#include "tools/Builders/ShadowSeeds.h"
#include "tools/Builders/ShadowText.h"
#include "tools/Builders/ShadowWriter.h"
#include "tools/Builders/TimgText.h"
#include "tools/Builders/TplText.h"
#include "tools/Builders/PackFileWriter.h"
#include "tools/Builders/ParticleSeeds.h"
#include "tools/Builders/VisualFxSeeds.h"
#include "tools/Builders/SoundProjectSeeds.h"
#include "tools/Builders/SoundSettingsSeeds.h"
#include "tools/Builders/EnemySeeds.h"
#include "tools/Builders/WindProfileSeeds.h"
#include "tools/Builders/SoundProjectText.h"
#include "tools/Builders/SoundProjectWriter.h"
#include "tools/Builders/TextSeeds.h"
#include "tools/Builders/VideoFileWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shows the command forms on stderr and returns 2, so that a script can tell a wrong command line
// from a job that failed, for which Fail returns 1. Both values travel back through main as the
// exit status.
int Usage()
{
    std::fprintf(stderr, "usage:\n"
                         "  datatool pack [-z] [--prefix P] [--stride N] [--no-padding] OUT.dat DIR\n"
                         "  datatool list ARCHIVE.dat\n"
                         "  datatool extract ARCHIVE.dat DIR\n"
                         "  datatool packfile IN OUT\n"
                         "  datatool unpack IN.pak OUT\n"
                         "  datatool seeds DIR\n"
                         "  datatool pvs IN.txt OUT.pvs\n"
                         "  datatool shadow IN.txt OUT\n"
                         "  datatool irradiance IN.txt OUT\n"
                         "  datatool colbin IN.txt OUT.colbin\n"
                         "  datatool level IN.txt OUTDIR\n"
                         "  datatool timg IN.txt OUT.timg\n"
                         "  datatool soundproject IN.txt OUT.fev\n"
                         "  datatool classifier IN.txt OUT.lmc\n"
                         "  datatool anim IN.txt OUTDIR\n"
                         "  datatool stream SECONDS OUT\n"
                         "  datatool video IN.txt OUT.bik\n"
                         "  datatool settings on|off DIR\n");
    return 2;
}

// Returns the failure status itself, so a command can report its reason and leave in a single
// return statement.
int Fail(const std::string& text)
{
    std::fprintf(stderr, "datatool: %s\n", text.c_str());
    return 1;
}

// Gets the arguments after the word "pack", so argv[0] is already the first option or path.
// Options and paths may be mixed in any order; of the two paths the first is the archive to write
// and the second the folder to read. The command line is checked completely before the folder is
// added, and the archive is written only after the whole folder went in.
int Pack(int argc, char** argv)
{
    ArchiveBuilder::Options options;
    bool compress = false;
    std::string prefix;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "-z" || arg == "--compress")
            compress = true;
        else if (arg == "--no-padding")
            options.asyncPadding = false;
        else if ((arg == "--prefix" || arg == "--stride") && i + 1 < argc)
        {
            // Steps over the value so that the loop does not take it for a path: with "--stride 64
            // a.dat dir", i moves on to "64" here and the loop continues at "a.dat". An option
            // that stands last has no value, fails the condition above, and ends in the usage text
            // through the test for a leading dash.
            const std::string value = argv[++i];
            if (arg == "--prefix")
                prefix = value;
            else
            {
                char* end = nullptr;
                const unsigned long stride = std::strtoul(value.c_str(), &end, 10);
                // An empty value needs its own test, because strtoul then reads nothing and leaves
                // end on the terminator, just as after a complete number. "64k" stops at the k and
                // is refused, 0 and 4097 are out of range, and "-1" wraps to the largest unsigned
                // long and fails the upper limit.
                if (value.empty() || *end || stride == 0 || stride > 4096)
                    return Fail("bad stride: " + value);
                // The limit of 4096 makes this cast lossless. Without the option the field keeps
                // the default from ArchiveBuilder::Options.
                options.entryStride = static_cast<unsigned>(stride);
            }
        }
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else
            positional.push_back(arg);
    }
    // A word that starts with a dash was taken as an option above, so a path of that kind has to
    // be given as "./-name".
    if (positional.size() != 2)
        return Usage();
    ArchiveBuilder builder(options);
    // Shared by both steps below: whichever fails first leaves its reason here and ends the
    // command.
    std::string error;
    if (!builder.AddFolder(positional[1], prefix, compress, &error))
        return Fail(error);
    if (!builder.WriteToFile(positional[0], &error))
        return Fail(error);
    std::printf("%zu entries -> %s\n", builder.EntryCount(), positional[0].c_str());
    return 0;
}

// Common first step of List and Extract. When it returns false, error holds a complete message
// with the archive's path in it, ready for Fail; the reader's entries are meant for use only after
// true.
bool Load(const std::string& path, std::vector<unsigned char>& bytes, ArchiveReader& reader, std::string& error)
{
    if (!ReadHostFile(path, bytes))
    {
        error = "cannot read " + path;
        return false;
    }
    if (!reader.Parse(bytes, &error))
    {
        // The right side is put together before the assignment, so the parser's own text survives
        // as the end of the new message.
        error = path + ": " + error;
        return false;
    }
    return true;
}

int List(const std::string& archive)
{
    std::vector<unsigned char> bytes;
    ArchiveReader reader;
    std::string error;
    if (!Load(archive, bytes, reader, error))
        return Fail(error);
    // The stored length comes before the inflated one: an entry of 100 stored bytes that inflates
    // to 250 shows 100, 250 and z, while an uncompressed one shows a dash. The hash is padded to
    // eight hex digits, so 0x1a2b prints as 00001a2b.
    for (const ArchiveReader::Entry& e : reader.Entries())
        std::printf("%10u %10u %c %08x %s\n", e.dataLength, e.uncompressedLength, e.IsCompressed() ? 'z' : '-',
                    e.hash, e.path.c_str());
    return 0;
}

int Extract(const std::string& archive, const std::string& outDir)
{
    std::vector<unsigned char> bytes;
    ArchiveReader reader;
    std::string error;
    // The order matters: the second operand runs only when Load succeeded, so nothing is extracted
    // from an archive that did not parse.
    if (!Load(archive, bytes, reader, error) || !reader.ExtractAll(outDir, &error))
        return Fail(error);
    return 0;
}

int PackOne(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    const std::vector<unsigned char> pack = BuildPackFile(bytes);
    // An empty result counts as a failure and is tested first, so that no empty file replaces an
    // existing one. Both cases give the same message.
    if (pack.empty() || !WriteHostFile(out, pack))
        return Fail("cannot write " + out);
    return 0;
}

int Unpack(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes, content;
    std::string error;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    // Inflates into a second buffer and writes only after the whole pack was read, so a damaged
    // pack leaves an existing output file as it was.
    if (!ReadPackFile(bytes, content, &error))
        return Fail(in + ": " + error);
    if (!WriteHostFile(out, content))
        return Fail("cannot write " + out);
    return 0;
}

// Collision seeds come in a type of their own, so they are converted here to fit the list in
// Seeds. Each blob gets its own copy of the bytes and does not depend on the source list after the
// loop.
std::vector<NamedBlob> ColbinSeedBlobs()
{
    std::vector<NamedBlob> blobs;
    for (const ColbinSeed& seed : MakeColbinSeeds())
        blobs.emplace_back(seed.name, std::vector<unsigned char>(seed.bytes.begin(), seed.bytes.end()));
    return blobs;
}

// The seed builders all run while the lists are being filled, before WriteSeedCorpora is called,
// so all corpora are in memory at once. A new target needs one more row, whose first string
// becomes its folder name.
int Seeds(const std::string& dir)
{
    // One folder per fuzz target, named as the target without "fuzz_".
    const std::vector<SeedCorpus> corpora = {
        {"archive", MakeArchiveSeeds()},
        {"packfile", MakePackFileSeeds()},
        {"pvs", MakePvsSeeds()},
        {"level_shadow", MakeShadowSeeds()},
        {"colbin", ColbinSeedBlobs()},
        {"dvd_path", MakeDiscPathSeeds()},
        {"input_script", MakeInputScriptSeeds()},
        {"triangle_tree", MakeTriangleTreeSeeds()},
        {"motion_classifier", MakeMotionClassifierSeeds()},
        {"gx_display_list", MakeDisplayListSeeds()},
        {"timg", MakeTimgSeeds()},
        {"tga", MakeTgaSeeds()},
        {"tpl", MakeTplSeeds()},
        {"gx_texture", MakeGxTextureSeeds()},
        {"gimg", MakeGimgSeeds()},
        {"gimg_texture_index", MakeGimgTextureIndexSeeds()},
        {"animation_file", MakeAnimationSeeds()},
        {"animation_library", MakeAnimationLibrarySeeds()},
        {"sound_project", MakeSoundProjectSeeds()},
        {"sound_settings", MakeSoundSettingsSeeds()},
        {"particle_system", MakeParticleSystemSeeds()},
        {"enemy_settings", MakeEnemySettingsSeeds()},
        {"enemy_path", MakeEnemyPathSeeds()},
        {"enemy_presets", MakeEnemyPresetsSeeds()},
        {"ghost_entity", MakeGhostEntitySeeds()},
        {"lightning_attack_fx", MakeLightningAttackFxSeeds()},
        {"weak_spot", MakeWeakSpotSeeds()},
        {"wind_profile", MakeWindProfileSeeds()},
        {"irradiance", MakeIrradianceSeeds()},
        {"video", MakeVideoSeeds()},
        {"subtitles", MakeSubtitleSeeds()},
        {"font_file", MakeFontFileSeeds()},
        {"font_sheet", MakeFontSheetSeeds()},
        {"text_table", MakeTextTableSeeds()},
        {"markup", MakeMarkupSeeds()},
        {"text_draw", MakeTextDrawSeeds()},
        {"anim_text", MakeAnimationTextSeeds()},
        {"menu_screen", MakeMenuScreenSeeds()},
        {"menu_commands", MakeMenuCommandsSeeds()},
        {"monologue_lines", MakeMonologueLinesSeeds()},
        {"energy_band", MakeEnergyBandSeeds()},
        {"weapon_settings", MakeWeaponSettingsSeeds()},
        {"technique_parameters", MakeTechniqueParameterSeeds()},
        {"image_space_settings", MakeImageSpaceSettingsSeeds()},
        {"player_save", MakePlayerSaveSeeds()},
        {"player_settings", MakePlayerSettingsSeeds()},
        {"inventory_save", MakeInventorySaveSeeds()},
        {"save_profile", MakeSaveProfileSeeds()},
        {"save_settings", MakeSaveSettingsSeeds()},
        {"save_banner", MakeSaveBannerSeeds()},
        {"camera_commands", MakeCameraCommandSeeds()},
        {"dolly_prop", MakeDollyPropSeeds()},
        {"bone_elements", MakeBoneElementSeeds()},
        {"level_elements", MakeLevelElementSeeds()},
        {"level_props", MakeLevelPropSeeds()},
        {"ambient_elements", MakeAmbientElementSeeds()},
        {"trigger", MakeTriggerSeeds()},
        {"minigame_triggers", MakeMinigameTriggerSeeds()},
        {"rippable_element", MakeRippableElementSeeds()},
        {"burial_site", MakeBurialSiteSeeds()},
        {"lightning", MakeLightningSeeds()},
        {"shockwave", MakeShockwaveSeeds()},
        {"snow_settings", MakeSnowSettingsSeeds()},
        {"enemy", MakeEnemySeeds()},
        {"farmer", MakeFarmerSeeds()},
        {"climber", MakeClimberSeeds()},
        {"monk", MakeMonkSeeds()},
        {"monk_ranged_weapon", MakeMonkRangedWeaponSeeds()},
        {"camp_boss", MakeCampBossSeeds()},
        {"pass_boss", MakePassBossSeeds()},
        {"wallboss", MakeWallbossSeeds()},
        {"shadow_boss", MakeShadowBossSeeds()},
        {"shadow_boss_ranged_weapon", MakeShadowBossRangedWeaponSeeds()},
        {"summit_boss", MakeSummitBossSeeds()},
        {"summit_particle_settings", MakeSummitParticleSettingsSeeds()},
        {"player_script", MakePlayerScriptSeeds()},
        {"sound_commands", MakeSoundCommandSeeds()},
        {"trigger_commands", MakeTriggerCommandSeeds()},
        {"cutscene", MakeCutsceneSeeds()},
    };
    // The settings targets bring their folder names with them as finished corpora, so they are not
    // in the table above. This list is the one that grows, since the table is const.
    std::vector<SeedCorpus> all = MakeSettingsSeedCorpora();
    all.insert(all.end(), corpora.begin(), corpora.end());
    std::string failed;
    // The call is evaluated before either branch, so Fail sees the name that WriteSeedCorpora put
    // into failed.
    return WriteSeedCorpora(dir, all, failed) ? 0 : Fail("cannot write " + failed);
}

// Pattern of the text converters below: read the whole file, parse it into a writer or
// description, print all errors if the parse fails, and otherwise build the binary form and write
// it. The output path is not touched before the parse has succeeded, so a bad text leaves the
// previous output in place.
int Pvs(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    PvsWriter writer;
    std::vector<std::string> errors;
    // The input path goes along so that the parser can name the file in its messages exactly as it
    // was typed.
    if (!ParsePvsText(std::string(bytes.begin(), bytes.end()), in, writer, errors))
    {
        // Printed without Fail, as the messages already name their place; the list lets one run
        // report several bad lines. The status is the same 1.
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!WriteHostFile(out, writer.Build()))
        return Fail("cannot write " + out);
    return 0;
}

// Follows the steps of Pvs with the shadow parser and writer; the text is collected in the writer
// and laid out as a file only by Build.
int Shadow(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    ShadowWriter writer;
    std::vector<std::string> errors;
    if (!ParseShadowText(std::string(bytes.begin(), bytes.end()), in, writer, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Kept in a variable because the begin and end iterators below must belong to the same vector;
    // two calls of Build could return two different ones.
    const std::vector<uint8_t> file = writer.Build();
    if (!WriteHostFile(out, std::vector<unsigned char>(file.begin(), file.end())))
        return Fail("cannot write " + out);
    return 0;
}

// Parses into a plain description first and encodes it in a second step, so the encoder runs only
// on a text that was accepted whole.
int Video(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    VideoDesc video;
    std::vector<std::string> errors;
    if (!ParseVideoText(std::string(bytes.begin(), bytes.end()), in, video, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> file = WriteVideoFile(video);
    if (!WriteHostFile(out, std::vector<unsigned char>(file.begin(), file.end())))
        return Fail("cannot write " + out);
    return 0;
}

// Here out is a base name and not a file: "region" gives region.pci and region.irv, so it should
// be passed without an extension.
int Irradiance(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    IrradianceWriter writer;
    std::vector<std::string> errors;
    if (!ParseIrradianceText(std::string(bytes.begin(), bytes.end()), in, writer, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Both images come from the same parsed writer and are built before the first write, which
    // keeps the pair consistent with each other.
    const std::vector<uint8_t> pci = writer.BuildPci();
    const std::vector<uint8_t> irv = writer.BuildIrv();
    if (!WriteHostFile(out + ".pci", std::vector<unsigned char>(pci.begin(), pci.end())))
        return Fail("cannot write " + out + ".pci");
    if (!WriteHostFile(out + ".irv", std::vector<unsigned char>(irv.begin(), irv.end())))
        return Fail("cannot write " + out + ".irv");
    return 0;
}

// Uses the same BuildColbin as the level command, only with a mesh that is read straight from the
// text instead of being derived from a level.
int Colbin(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    ColbinMesh mesh;
    std::vector<std::string> errors;
    if (!ParseColbinText(std::string(bytes.begin(), bytes.end()), in, mesh, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> file = BuildColbin(mesh);
    if (!WriteHostFile(out, std::vector<unsigned char>(file.begin(), file.end())))
        return Fail("cannot write " + out);
    return 0;
}

// One parsed world feeds all the outputs: the collision file, the section meshes and the texture
// index. They are written in that order, and the first failure ends the command, so files written
// before it stay in the folder.
int Level(const std::string& in, const std::string& outDir)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    LevelGeometry level;
    std::vector<std::string> errors;
    if (!ParseLevelGeometryText(std::string(bytes.begin(), bytes.end()), in, level, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::error_code made;
    const fs::path meshes = fs::path(outDir) / "Meshes";
    // Makes outDir as well, since it is the parent of Meshes, so the collision file below has a
    // folder to go to. The return value is no use as a test: it is false also when the folder
    // already exists, which is fine here. Only the error code tells a failure.
    fs::create_directories(meshes, made);
    if (made)
        return Fail("cannot make " + meshes.string());
    // Converts path and bytes to the types WriteHostFile is given elsewhere, so that the three
    // kinds of output share one call.
    auto write = [](const fs::path& path, const std::vector<uint8_t>& file)
    { return WriteHostFile(path.string(), std::vector<unsigned char>(file.begin(), file.end())); };
    const fs::path collision = fs::path(outDir) / "level.colbin";
    if (!write(collision, BuildColbin(BuildLevelCollision(level))))
        return Fail("cannot write " + collision.string());
    // Kept until the end because the texture index is made from this list too; building it from
    // other meshes would let the index and the mesh files disagree.
    const std::vector<LevelMeshFile> files = BuildLevelMeshes(level);
    // Each entry brings its own file name, which is placed inside Meshes; the loop stops at the
    // first file that cannot be written.
    for (const LevelMeshFile& file : files)
        if (!write(meshes / file.file, GimgWriter::Write(file.gimg)))
            return Fail("cannot write " + (meshes / file.file).string());
    const fs::path index = meshes / "gimgtimg.str";
    // Written last, after every mesh file it was built from is on disk.
    if (!write(index, GimgTextureIndexWriter::Write(BuildLevelTextureIndex(files), false)))
        return Fail("cannot write " + index.string());
    return 0;
}

// The description filled by the parser is the only input of WriteMotionClassifier, so a change to
// the text form has to reach the output through that type.
int Classifier(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    MotionClassifierDesc desc;
    std::vector<std::string> errors;
    if (!ParseMotionClassifierText(std::string(bytes.begin(), bytes.end()), in, desc, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> file = WriteMotionClassifier(desc);
    if (!WriteHostFile(out, std::vector<unsigned char>(file.begin(), file.end())))
        return Fail("cannot write " + out);
    return 0;
}

// One text can yield several files, so the second argument is a folder and the names come from the
// text itself.
int Anim(const std::string& in, const std::string& outDir)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    AnimationText anim;
    std::vector<std::string> errors;
    if (!ParseAnimationText(std::string(bytes.begin(), bytes.end()), in, anim, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (const AnimationText::File& file : anim.files)
    {
        // Each file is encoded just before it is written, so a failure at the third file leaves
        // the first two in place.
        const std::vector<uint8_t> image = AnimationFile::WriteSectioned(file.content);
        const fs::path path = fs::path(outDir) / file.name;
        std::error_code made;
        // The name may contain folders: "figures/walk.bin" needs outDir/figures to exist before
        // the file can be opened. This runs for each file, and a folder that is already there is
        // no error.
        fs::create_directories(path.parent_path(), made);
        if (made)
            return Fail("cannot make " + path.parent_path().string());
        if (!WriteHostFile(path.string(), std::vector<unsigned char>(image.begin(), image.end())))
            return Fail("cannot write " + path.string());
    }
    return 0;
}

// The text is parsed into a project description, which WriteSoundProject turns into the file's
// bytes; a rejected text returns before that step.
int SoundProject(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    SoundProjectDesc desc;
    std::vector<std::string> errors;
    if (!ParseSoundProjectText(std::string(bytes.begin(), bytes.end()), in, desc, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> project = WriteSoundProject(desc);
    if (!WriteHostFile(out, std::vector<unsigned char>(project.begin(), project.end())))
        return Fail("cannot write " + out);
    return 0;
}

// Differs from its neighbours in that BuildTplFromText parses and encodes in one call, so there is
// no description in between and file is valid only when the call returns true.
int Tpl(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    std::vector<uint8_t> file;
    std::vector<std::string> errors;
    if (!BuildTplFromText(std::string(bytes.begin(), bytes.end()), in, file, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!WriteHostFile(out, std::vector<unsigned char>(file.begin(), file.end())))
        return Fail("cannot write " + out);
    return 0;
}

// Reads only; the save file is not changed. The description goes to stdout and a failure to
// stderr, so the text can be redirected by itself.
int Save(const std::string& in)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    std::string text;
    std::string error;
    const bool whole = SaveFileWriter::Describe(bytes, text, error);
    // Printed before the result is looked at, so that a damaged save still shows whatever Describe
    // could put into text. The status is nevertheless 1 then.
    std::fputs(text.c_str(), stdout);
    return whole ? 0 : Fail(in + ": " + error);
}

// Parses into a TimgDesc and lets BuildTimg lay out the file; as in the other converters, messages
// of the parser go out unchanged.
int Timg(const std::string& in, const std::string& out)
{
    std::vector<unsigned char> bytes;
    if (!ReadHostFile(in, bytes))
        return Fail("cannot read " + in);
    TimgDesc desc;
    std::vector<std::string> errors;
    if (!ParseTimgText(std::string(bytes.begin(), bytes.end()), in, desc, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> file = BuildTimg(desc);
    if (!WriteHostFile(out, std::vector<unsigned char>(file.begin(), file.end())))
        return Fail("cannot write " + out);
    return 0;
}

// A silent stand-in stream that the sound kit plays for SECONDS (0 to 600,
// whole bytes at its rate): no sound data, only the length.
int Stream(const std::string& seconds, const std::string& out)
{
    char* end = nullptr;
    const double value = std::strtod(seconds.c_str(), &end);
    // The range is written as a negated condition so that "nan", which strtod accepts, is refused
    // too: each comparison with it is false. "10s" leaves end on the s, and an empty text is
    // tested separately because end would then be on the terminator. 0 is allowed and gives an
    // empty file, 600 is the last value that passes.
    if (seconds.empty() || *end != '\0' || !(value >= 0.0 && value <= 600.0))
        return Fail("bad stream length: " + seconds + " (expected 0 to 600 seconds)");
    // Adding a half before the cast rounds to the nearest byte instead of cutting off: a product
    // of 1000.6 becomes 1001.1 and then 1001. The upper limit above keeps the product, and with it
    // the buffer, bounded.
    const auto bytes = static_cast<size_t>(value * SOUNDKIT_STREAM_BYTES_PER_SECOND + 0.5);
    if (!WriteHostFile(out, std::vector<unsigned char>(bytes, 0)))
        return Fail("cannot write " + out);
    return 0;
}

// The options file a flash folder starts with, for runs that need the
// subtitles on (or off) without going through the options menu.
int FlashSettings(const std::string& subtitles, const std::string& dir)
{
    // Checked before any folder is made, so a misspelt word leaves DIR untouched. The comparison
    // is exact: "On" is refused.
    if (subtitles != "on" && subtitles != "off")
        return Fail("subtitles are on or off, not " + subtitles);
    // The game keeps its files in its home folder of the flash.
    const fs::path home = fs::path(dir) / fs::path(NAND_HOME_DIR).relative_path();
    // The overload with an error code reports a failure through it instead of throwing, so it can
    // be turned into a message that also carries the system's reason. relative_path above is
    // needed as well: joining a path that starts at the root would drop DIR and lead to the host's
    // own root.
    std::error_code error;
    fs::create_directories(home, error);
    if (error)
        return Fail("cannot make " + home.string() + ": " + error.message());
    const std::string out = (home / "settings.sav").string();
    // Anything other than "on" means off here, which is right only because of the check at the
    // top.
    if (!WriteHostFile(out, SaveFileWriter::DefaultSettings(subtitles == "on")))
        return Fail("cannot write " + out);
    return 0;
}

} // namespace

// Picks the command by its name together with its exact argument count, where argc includes the
// program and the command: "list A.dat" is 3. A known command with the wrong number of arguments
// therefore matches no line and reaches the usage text at the end, like an unknown one.
int main(int argc, char** argv)
{
    // Has to come before argv[1] is made into a string, because without arguments that pointer is
    // null.
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    // The only command with a variable number of arguments, so it gets the rest of the line and
    // does its own counting.
    if (command == "pack")
        return Pack(argc - 2, argv + 2);
    if (command == "list" && argc == 3)
        return List(argv[2]);
    if (command == "extract" && argc == 4)
        return Extract(argv[2], argv[3]);
    if (command == "packfile" && argc == 4)
        return PackOne(argv[2], argv[3]);
    if (command == "unpack" && argc == 4)
        return Unpack(argv[2], argv[3]);
    if (command == "seeds" && argc == 3)
        return Seeds(argv[2]);
    if (command == "pvs" && argc == 4)
        return Pvs(argv[2], argv[3]);
    if (command == "shadow" && argc == 4)
        return Shadow(argv[2], argv[3]);
    if (command == "irradiance" && argc == 4)
        return Irradiance(argv[2], argv[3]);
    if (command == "colbin" && argc == 4)
        return Colbin(argv[2], argv[3]);
    if (command == "classifier" && argc == 4)
        return Classifier(argv[2], argv[3]);
    if (command == "anim" && argc == 4)
        return Anim(argv[2], argv[3]);
    if (command == "level" && argc == 4)
        return Level(argv[2], argv[3]);
    if (command == "tpl" && argc == 4)
        return Tpl(argv[2], argv[3]);
    if (command == "save" && argc == 3)
        return Save(argv[2]);
    if (command == "timg" && argc == 4)
        return Timg(argv[2], argv[3]);
    if (command == "soundproject" && argc == 4)
        return SoundProject(argv[2], argv[3]);
    if (command == "stream" && argc == 4)
        return Stream(argv[2], argv[3]);
    if (command == "video" && argc == 4)
        return Video(argv[2], argv[3]);
    if (command == "settings" && argc == 4)
        return FlashSettings(argv[2], argv[3]);
    // Reached by every command line that matched nothing above; the status is 2, not the 1 of a
    // failed job.
    return Usage();
}
