// The root mounts the update dialog beside the router.
export { UpdateDialog } from "./update/UpdateDialog";
