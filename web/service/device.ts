import { invoke } from "./host";
import { bindDevice, registerDevice } from "./endpoints";
import type { DeviceInfo } from "./records";

let info: DeviceInfo | undefined;
let appVersion: string | undefined;
let registered = false;

export async function loadDeviceInfo(): Promise<{ info: DeviceInfo; appVersion: string }> {
  if (!info) {
    const answer = await invoke<DeviceInfo>("get_device_info");
    info = answer;
    console.info("[device] info_loaded id=%s platform=%s os=%s", answer.device_id, answer.platform, answer.os_version);
  }
  if (appVersion === undefined) {
    try {
      appVersion = String(await invoke<string>("plugin:app|version"));
    } catch (err) {
      console.warn("[device] get_app_version_failed err=%o", err);
      appVersion = "0.0.0";
    }
  }
  return { info, appVersion };
}

export function currentDeviceId(): string | undefined {
  return info?.device_id;
}

export async function registerCurrentDevice(): Promise<void> {
  let loaded: { info: DeviceInfo; appVersion: string };
  try {
    loaded = await loadDeviceInfo();
  } catch (err) {
    console.warn("[device] register_failed err=%o", err);
    return;
  }
  const { info: d, appVersion: version } = loaded;
  const platform = d.platform === "mac" || d.platform === "windows" ? d.platform : "mac";
  await registerDevice({ device_id: d.device_id, platform, app_version: version, os_version: d.os_version });
  registered = true;
  console.info("[device] registered device_id=%s app=%s os=%s", d.device_id, version, d.os_version);
}

export async function bindCurrentDevice(): Promise<void> {
  if (!registered) await registerCurrentDevice();
  const id = currentDeviceId();
  if (!id) {
    console.warn("[device] bind_skip reason=no_device_id");
    return;
  }
  const reply = await bindDevice(id);
  if (reply && reply.code === 0) {
    console.info("[device] bound device_id=%s reply=%o", id, reply);
    return;
  }
  if (reply && reply.code === 404) {
    console.warn("[device] bind_404_retry device_id=%s", id);
    registered = false;
    await registerCurrentDevice();
    const again = await bindDevice(id);
    if (again && again.code === 0) console.info("[device] bound_after_retry device_id=%s", id);
    else console.warn("[device] bind_retry_failed err=%o", again);
    return;
  }
  console.warn("[device] bind_failed err=%o", reply);
}
