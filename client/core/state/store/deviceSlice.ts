import { settersFor, type Setters, type SliceFields } from './fields';

/** The device description sent with every usage event. */
export interface UserEventData {
  deviceType?: string;
  deviceOS?: string;
  talvoVersion?: string;
}

export interface DeviceFields {
  userEventData: UserEventData;
}

export const deviceFields: SliceFields<DeviceFields> = {
  defaults: () => ({ userEventData: {} }),
  persisted: ['userEventData'],
};

export type DeviceSlice = DeviceFields & Setters<DeviceFields>;

export function createDeviceSlice(set: (partial: Partial<DeviceFields>) => void): DeviceSlice {
  const fields = deviceFields.defaults();
  return { ...fields, ...settersFor(fields, set) };
}
