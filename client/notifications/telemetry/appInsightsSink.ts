import { ReactPlugin } from '@microsoft/applicationinsights-react-js';
import { ApplicationInsights, SeverityLevel } from '@microsoft/applicationinsights-web';
import type { ExceptionProperties, TelemetrySink } from './telemetry';

/**
 * Azure Application Insights with automatic route tracking and the plug-in for the interface
 * framework. Its remote configuration fetch is blocked so that loading it contacts nothing by itself.
 */
export function createAppInsightsSink(instrumentationKey: string): TelemetrySink {
  const reactPlugin = new ReactPlugin();
  const appInsights = new ApplicationInsights({
    config: {
      instrumentationKey,
      enableAutoRouteTracking: true,
      extensions: [reactPlugin],
      extensionConfig: { AppInsightsCfgSyncPlugin: { blkCdnCfg: true } },
    },
  });
  appInsights.loadAppInsights();
  return {
    trackException(exception: unknown, properties?: ExceptionProperties) {
      const error = exception instanceof Error ? exception : new Error(String(exception));
      appInsights.trackException({ exception: error, severityLevel: SeverityLevel.Error }, properties);
    },
  };
}
