<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English for the texts the panels show in Chinese: the DEBUG panel, and two texts of the
     main window. Each message is told apart by the name of its control (or page). The
     two "测试给定电压VD" rows are the test set-point voltages of registers 2659 (VD) and
     2660 (VQ). -->
<TS version="2.1" language="en">
<context>
    <name>qentool</name>
    <message><source>设置</source><comment>DBG_TAB1</comment><translation>Settings</translation></message>
    <message><source>调试</source><comment>DBG_TAB2</comment><translation>Tests</translation></message>
    <message><source>电流比例系数</source><comment>NUMERIC_SET_1</comment><translation>Current loop kp</translation></message>
    <message><source>电流积分系数</source><comment>NUMERIC_SET_2</comment><translation>Current loop ki</translation></message>
    <message><source>电角度偏移量</source><comment>NUMERIC_SET_6</comment><translation>Electrical angle offset</translation></message>
    <message><source>度</source><comment>TEXTMSG_8</comment><translation>°</translation></message>
    <message><source>恢复出厂设置</source><comment>BINARYSWITCH_7</comment><translation>Restore factory settings</translation></message>
    <message><source>是</source><comment>BINARYSWITCH_7</comment><translation>Yes</translation></message>
    <message><source>否</source><comment>BINARYSWITCH_7</comment><translation>No</translation></message>
    <message><source>保存使能</source><comment>BINARYSWITCH_8</comment><translation>Parameter store</translation></message>
    <message><source>是</source><comment>BINARYSWITCH_8</comment><translation>Yes</translation></message>
    <message><source>否</source><comment>BINARYSWITCH_8</comment><translation>No</translation></message>
    <message><source>HALL故障屏蔽使能</source><comment>BINARYSWITCH_15</comment><translation>Mask HALL faults</translation></message>
    <message><source>是</source><comment>BINARYSWITCH_15</comment><translation>Yes</translation></message>
    <message><source>否</source><comment>BINARYSWITCH_15</comment><translation>No</translation></message>
    <message><source>运行模式选择</source><comment>RING_4</comment><translation>Run mode</translation></message>
    <message><source>测试HALL</source><comment>RING_4</comment><translation>HALL test</translation></message>
    <message><source>电流环DEBUG</source><comment>RING_4</comment><translation>Current loop test</translation></message>
    <message><source>电压环DEBUG</source><comment>RING_4</comment><translation>Voltage loop test</translation></message>
    <message><source>正常运行</source><comment>RING_4</comment><translation>Normal run</translation></message>
    <message><source>测试使能</source><comment>BINARYSWITCH_3</comment><translation>Test</translation></message>
    <message><source>使能</source><comment>BINARYSWITCH_3</comment><translation>Running</translation></message>
    <message><source>停止</source><comment>BINARYSWITCH_3</comment><translation>Stopped</translation></message>
    <message><source>测试给定电流D</source><comment>NUMERIC_SET_5</comment><translation>Test set-point current D</translation></message>
    <message><source>测试给定电流Q</source><comment>NUMERIC_SET_9</comment><translation>Test set-point current Q</translation></message>
    <message><source>角度选择</source><comment>RING_11</comment><translation>Angle</translation></message>
    <message><source>固定角度</source><comment>RING_11</comment><translation>Fixed angle</translation></message>
    <message><source>旋转角度</source><comment>RING_11</comment><translation>Rotating angle</translation></message>
    <message><source>测试给定频率</source><comment>NUMERIC_SET_10</comment><translation>Test set-point frequency</translation></message>
    <message><source>测试给定电压VD</source><comment>NUMERIC_SET_12</comment><translation>Test set-point voltage VD</translation></message>
    <message><source>测试给定电压VD</source><comment>NUMERIC_SET_13</comment><translation>Test set-point voltage VQ</translation></message>
    <message><source>测试给定电角度</source><comment>NUMERIC_SET_14</comment><translation>Test set-point electrical angle</translation></message>
    <message><source>控制器限流开放</source><comment>TAB3_BINARYSWITCH_8</comment><translation>Controller current-limit release</translation></message>
    <message><source>力矩指令</source><comment>NUMERIC_QUERY_4</comment><translation>Torque command</translation></message>
    <message><source>输出口状态</source><comment>TABLE_3</comment><translation>Output status</translation></message>
</context>
</TS>
