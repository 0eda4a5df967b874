// Connects to the hub as the interface layer does (negotiation skipped, WebSockets only, the
// negotiated token, default automatic reconnection) and reports on standard output, one line
// per happening, for the C++ test that drives it. Closing standard input stops it.
import * as signalR from '@microsoft/signalr';

const [url, accessToken, ...events] = process.argv.slice(2);
if (!url || !accessToken) {
  console.error('usage: node client.mjs HUB_URL ACCESS_TOKEN EVENT...');
  process.exit(2);
}

const connection = new signalR.HubConnectionBuilder()
  .withUrl(url, {
    skipNegotiation: true,
    transport: signalR.HttpTransportType.WebSockets,
    accessTokenFactory: () => accessToken,
  })
  .withAutomaticReconnect()
  .configureLogging(signalR.LogLevel.None)
  .build();

for (const name of events) {
  connection.on(name, (payload) => console.log(`event ${name} ${JSON.stringify(payload)}`));
}
connection.onreconnecting(() => console.log('reconnecting'));
connection.onreconnected(() => console.log('reconnected'));
connection.onclose(() => console.log('closed'));

try {
  await connection.start();
  console.log('connected');
} catch (error) {
  console.log(`failed ${error}`);
  process.exit(1);
}

process.stdin.on('end', async () => {
  await connection.stop();
  console.log('stopped');
  process.exit(0);
});
process.stdin.resume();
