// Textures loaded before graphics start. A load made while no GL context is
// current decodes the file, fills the texture's size and frames and enters it
// in the lists as any load does, and keeps the decoded image; the GL names
// are made when graphics start (the flat start command calls
// UploadDeferredTextures). Until then the texture has no GL name and draws
// as untextured.
#pragma once

class Texture;

// Makes the GL names of every texture that waits for a context; nothing
// while no context is current.
void UploadDeferredTextures();
// The texture destructor: a freed texture is not uploaded.
void ForgetDeferredUpload(Texture* texture);
