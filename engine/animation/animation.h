// Animation: turns a frame number into the pose of an animated mesh.
//
// A mesh's `anim` value says what it carries:
//  1   a skeleton: the bones of its `bones` array, each with a key-frame
//      table, posed by their keys and followed by the skin (VertexDeform);
//  64  baked frames (made by Mesh::RepeatMesh): anim_surf_list holds one
//      block of S surfaces per frame, frame 0 first (S = the number of
//      surfaces), and the first block is the one drawn;
//  any other positive value: vertex animation. Surface k of surf_list holds
//      the positions of every key frame one block after another; anim
//      surface k shows the interpolated block and its `vert_weight4` array
//      holds the time of each key frame.
//
// Every index that the posing follows comes from data that the flat layer
// hands out by address, so each is checked against the arrays that are
// really there: key searches stay inside the key table, bone numbers inside
// the bones array, vertex indices inside every array they read or write.
// Data that names nothing is skipped; nothing is read or written out of
// range. Posing and skinning allocate nothing.
#pragma once

class Entity;
class Mesh;

class Animation {
 public:
  // Poses the mesh at `frame` of the sequence first..last (see above). Sets
  // anim_render when the mesh is animated; does nothing to an entity that is
  // not a mesh or whose anim is 0 or less.
  static void AnimateMesh(Entity* entity, float frame, int first, int last);

  // One step of a transition toward the start of the sequence first..last:
  // a skeleton blends each bone from the key pose that the last AnimateMesh
  // left toward its keys at frame first by the weight t (0-1); a vertex
  // animation (anim 2) blends the shown positions toward the block of frame
  // first by 1 / anim_trans. Other kinds are left alone.
  static void AnimateMesh2(Entity* entity, float t, int first, int last);

  // Skeleton only: poses the bones from the local transforms the
  // application gave the bone entities (rotation and position), records
  // them as the current key pose and skins the mesh.
  static void AnimateMesh3(Entity* entity);

  // Skins the mesh: each vertex of an anim surface becomes the weighted sum
  // of its rest position (the paired surface of surf_list) moved by the
  // `tform_mat` of up to four bones. The pairs of a vertex end at the first
  // bone number 0; a vertex without pairs keeps the position it has.
  // Weights are used as given (not normalised); normals are left alone.
  static void VertexDeform(Mesh* mesh);

  // Asks ahead for what the next AnimateMesh of the mesh at its current
  // sequence and time reads, one stage at a time: stage k (1 to
  // kFetchStages) is meant for the mesh that is posed k meshes from now,
  // and reads only what the stage above it asked for (the mesh record at
  // the top stage, then the bone array and the surface lists, the bones
  // and surfaces, the key tables and skin arrays, the keys themselves). A
  // walk over many meshes that calls every stage for the meshes ahead of
  // the one it poses has each mesh's reads under way well before they are
  // needed. Only hints: nothing is written, and no result changes.
  static constexpr int kFetchStages = 5;
  static void FetchPoseAhead(const Mesh& mesh, int stage);

  // Entity::LoadAnimSeq's part after the file is read: appends the loaded
  // model's timeline (sequence 0 of `loaded`) to the entity's as a new
  // sequence, each bone taking the keys of its namesake in `loaded`, and
  // answers the sequence's number. Both must be animated.
  static int AppendLoadedSeq(Entity& entity, Mesh& loaded);
};

// Fills the animation entries of the mesh code (engine/geometry/
// animation_entries.h) with the posing code above and Mesh::CopyBonesList.
// Called once at start by StartEngine; calling it again changes nothing.
void StartAnimation();
