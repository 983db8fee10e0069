#pragma once
// The text form of an animated figure and its clips, from which the demo data
// build the animation kit's files (`datatool anim IN.txt OUTDIR`). It writes
//   OUTDIR/<FILE>.gr2   per model: the skeleton, the model and its skinned mesh
//   OUTDIR/<FILE>.gr2   per clip: the animation
// One statement a line; '#' starts a comment that runs to the end of the
// line; a name is a word or a text in double quotes:
//
//   skeleton NAME                  the skeleton's name (default "Skeleton");
//                                  before the first bone
//   bone NAME at X Y Z [parent P]  a bone at rest offset (X, Y, Z) from its
//                                  parent P (a bone given before); the first
//                                  bone is the root and has no parent, every
//                                  other has one. Bones do not turn at rest.
//   material NAME colour R G B     a material of that colour (0 to 1); the
//                                  vertices of its boxes carry it as their
//                                  colour ("DiffuseColor0"), the kit material
//                                  names it and has no texture
//   model NAME [file F]            a model on the skeleton, written to F.gr2
//                                  (default: NAME.gr2); the boxes that follow
//                                  form its one skinned mesh, named after the
//                                  model; a model without boxes is the rig
//                                  that the clips fit. Models naming the
//                                  same F share that file, each model and
//                                  its meshes in the order given (a file of
//                                  several meshes: key frames, sky layers)
//   mesh NAME                      a further skinned mesh of the model above:
//                                  the boxes that follow form it (the first
//                                  mesh, when no box came before, is this one)
//   box BONE X0 Y0 Z0 X1 Y1 Z1 material M
//                                  a box bound to BONE, its corners relative to
//                                  the bone's rest position; six faces facing
//                                  out, every vertex wholly on that bone
//   clip NAME duration D [file F]  an animation of D seconds (above 0), written
//                                  to F.gr2 (default: NAME.gr2); its track
//                                  group fits the first model given (the rig)
//   key BONE T [position X Y Z] [turn AX AY AZ DEGREES]
//                                  the bone's local pose at time T of the
//                                  clip above (0 <= T <= D; times rise per
//                                  bone): its offset from its parent and a
//                                  turn about the axis (AX, AY, AZ). A bone
//                                  without keys of a kind keeps its rest value.
//
// The root bone's position keys are the clip's root motion: the kit
// accumulates what the root travels, so a walk moves its root forward along
// +Z over the clip and the game moves the figure by it. Every name of a kind
// is given once; a file name is a path below OUTDIR: parts separated by '/'
// of letters, digits, '_', '-' and '.', none of them "." or "..".
//
//   skeleton Rig
//   bone root at 0 0.9 0
//   bone head at 0 0.6 0 parent root
//   material Skin colour 0.8 0.6 0.5
//   model rig
//   model body
//   box head -0.1 0 -0.1 0.1 0.2 0.1 material Skin
//   clip walk duration 1
//   key root 0 position 0 0.9 0
//   key root 1 position 0 0.9 1.4

#include "tools/Builders/AnimationFileWriter.h"

#include <string>
#include <string_view>
#include <vector>

struct AnimationText
{
    // One output file: its name (with ".gr2") and content.
    struct File
    {
        std::string name;
        AnimationFile::Content content;
    };
    std::vector<File> files;
};

// Parses `text` into `out`. False, with one "<fileName>:<line>: <what is
// wrong>" for each bad line (or "<fileName>: <what>" for the whole) in
// `errors`, when any is bad.
bool ParseAnimationText(std::string_view text, const std::string& fileName, AnimationText& out,
                        std::vector<std::string>& errors);
