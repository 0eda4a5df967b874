import { settings } from '../../core/settings/settings';

export type ExceptionProperties = Record<string, unknown>;

export interface TelemetrySink {
  trackException(exception: unknown, properties?: ExceptionProperties): void;
}

let sink: Promise<TelemetrySink | null> | null = null;

/**
 * Creates and loads the telemetry client with the instrumentation key of the settings. Without a key
 * nothing is created and reports go nowhere. The client is loaded on the side so that it does not
 * weigh on the first screen; reports made before it is ready wait for it.
 */
export function startTelemetry(instrumentationKey: string | undefined = settings.MS_INSIGHTS_ID): void {
  if (sink || !instrumentationKey) return;
  sink = import('./appInsightsSink')
    .then(({ createAppInsightsSink }) => createAppInsightsSink(instrumentationKey))
    .catch(() => null);
}

/** Reports a failure to the telemetry sink; not awaited, failures ignored. */
export function trackException(exception: unknown, properties?: ExceptionProperties): void {
  if (!sink) return;
  void sink.then((loaded) => {
    try {
      loaded?.trackException(exception, properties);
    } catch {
      // Reports are best effort.
    }
  });
}
