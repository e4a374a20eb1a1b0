// What a fresh program folder offers a new user in the resource panel: the browser's file-type
// icons, the help page, the default transition album and sample photos, clips and music, all
// drawn or synthesised here.
#pragma once

// Writes them under the program folder set with talo::SetProgramFolder (after SetDefaults).
// Existing samples are left as they are. False when a file could not be written.
bool MakeSampleResources();
