import type Bowser from 'bowser';
import dayjs from 'dayjs';
import type { UsageEventRecord } from '../../identity/api/userProfileService';
import type { UserEventData } from '../../core/state/store/deviceSlice';

export type UsageEventValue = string | number | boolean | null;

/** The device description: type and system from the parsed user agent, and the client version. */
export function describeDevice(parsed: Bowser.Parser.ParsedResult, inDesktopShell: boolean, clientVersion: string): UserEventData {
  const platformType = parsed.platform.type;
  const deviceType = inDesktopShell
    ? 'desktop'
    : platformType === 'mobile'
      ? 'web-mobile'
      : platformType === 'tablet'
        ? 'web-tablet'
        : 'web-desktop';
  const parts: string[] = [];
  if (parsed.platform.model) parts.push(`${parsed.platform.model} -`);
  for (const part of [parsed.os.name, parsed.os.version, parsed.os.versionName]) if (part) parts.push(part);
  let deviceOS = parts.join(' ');
  if (!inDesktopShell && parsed.browser.name) deviceOS += ` - ${parsed.browser.name}`;
  return { deviceType, deviceOS, talvoVersion: clientVersion };
}

/** Local time to the second with the UTC offset, e.g. "2026-12-15T18:17:00+01:00". */
export function eventDate(now: Date): string {
  return dayjs(now).format('YYYY-MM-DDTHH:mm:ssZ');
}

export function buildEventRecord(
  action: string,
  value: UsageEventValue,
  context: UserEventData,
  online: boolean,
  now: Date,
): UsageEventRecord {
  return {
    action,
    value,
    date: eventDate(now),
    device_type: context.deviceType,
    device_os: context.deviceOS,
    talvo_version: context.talvoVersion,
    connectivity: online ? 'online' : 'offline',
  };
}

export interface UsageEventRecorderOptions {
  /** The LOGGING_ENABLED setting; only the exact text "true" turns recording on. */
  loggingEnabled: string | undefined;
  send(record: UsageEventRecord): Promise<unknown>;
  context(): UserEventData;
  online(): boolean;
  now?: () => Date;
}

export type RecordUsageEvent = (action: string, value?: UsageEventValue) => Promise<void>;

/** Builds the recording operation. Failures are neither reported nor retried. */
export function createUsageEventRecorder(options: UsageEventRecorderOptions): RecordUsageEvent {
  const enabled = options.loggingEnabled === 'true';
  const now = options.now ?? (() => new Date());
  return async (action, value = null) => {
    if (!enabled) return;
    const record = buildEventRecord(action, value, options.context(), options.online(), now());
    try {
      await options.send(record);
    } catch {
      // A lost usage event is not worth bothering anyone about.
    }
  };
}

/** The start of the "was this recorded" window: ten years back, or a month when only recent events matter. */
export function userEventStartDate(now: Date, recentOnly = false): string {
  const start = recentOnly ? dayjs(now).subtract(1, 'month') : dayjs(now).subtract(10, 'year');
  return start.format('YYYY-MM-DDTHH:mm:ss.SSSZ');
}

/** Parses this page's user agent; the parser is loaded on the side. */
export async function describeThisDevice(inDesktopShell: boolean, clientVersion: string): Promise<UserEventData> {
  const { default: parser } = await import('bowser');
  return describeDevice(parser.parse(navigator.userAgent), inDesktopShell, clientVersion);
}
